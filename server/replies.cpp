/*
 * Turns tracks, lyric lines and the request's context into the compact JSON texts the routes send.
 * search_item and chart_item build one list entry per track, and each envelope adds ctx.now_ms and
 * a fresh request_id. ordered_json keeps members in the order they are written. Every reply passes
 * through text_of, and search and lyric replies also go through percent_safe_text_of.
 */
#include "server/replies.h"

#include <nlohmann/json.hpp>

#include <ctime>
#include <random>

#include "server/text_codec.h"

namespace server {
namespace {

using json = nlohmann::ordered_json;

// Compact output that keeps non-ASCII as raw UTF-8. Invalid UTF-8 in a tag or file name is
// replaced rather than making dump throw.
std::string text_of(const json& doc) {
  return doc.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The player percent-decodes whole search and lyric replies before reading them,
// so a "%" in a name or a URL would turn into another character there; as the
// JSON escape \u0025 it passes the decoding and still reads as "%".
std::string percent_safe_text_of(const json& doc) {
  const std::string dumped = text_of(doc);
  std::string out;
  out.reserve(dumped.size());
  for (const char c : dumped) {
    // Only string content can hold "%", so the escape is always inside a string.
    if (c == '%') {
      out += "\\u0025";
    } else {
      out += c;
    }
  }
  return out;
}

// 32 random hex digits. Each thread seeds its own generator once, so calls on different threads
// share no state.
std::string request_id() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  static const char* hex = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 32; ++i) id += hex[random() % 16];
  return id;
}

// The local calendar date as "YYYY-MM-DD". That text needs 11 bytes, so the 16-byte buffer is room
// enough.
std::string date_text(std::int64_t ms) {
  const std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm local{};
  localtime_r(&t, &local);
  char buffer[16];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &local);
  return buffer;
}

// UTC time with milliseconds. For example, ms = 1500 formats second 1 of the epoch and then
// appends ".500Z".
std::string iso_time(std::int64_t ms) {
  const std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &utc);
  char millis[8];
  std::snprintf(millis, sizeof millis, ".%03dZ", static_cast<int>(ms % 1000));
  return std::string(buffer) + millis;
}

// A known year Y becomes "Y-01-01". A year of 0 or below falls back to the epoch's date.
std::string release_date(const Track& t) {
  return t.year > 0 ? std::to_string(t.year) + "-01-01" : "1970-01-01";
}

// Members and their types follow the search envelope: "albumid" is the string "0" here but the
// number 0 in chart_item.
json search_item(const Track& t, const ReplyContext& ctx) {
  return {{"rid", t.rid},
          {"musicrid", "MUSIC_" + std::to_string(t.rid)},
          {"name", t.name},
          {"artist", t.artist},
          {"album", t.album},
          {"albumid", "0"},
          {"duration", t.duration_s},
          {"songTimeMinutes", minutes_text(t.duration_s)},
          {"hasmv", 0},
          {"isListenFee", false},
          {"pic", cover_url(t, ctx.base_url)}};
}

json chart_item(const Track& t, const ReplyContext& ctx) {
  // One cover URL serves as "pic", "albumpic" and "pic120" alike.
  const std::string pic = cover_url(t, ctx.base_url);
  return {{"musicrid", "MUSIC_" + std::to_string(t.rid)},
          {"artist", t.artist},
          {"pic", pic},
          {"rid", t.rid},
          {"duration", t.duration_s},
          {"track", t.track_number},
          {"hasmv", 0},
          {"releaseDate", release_date(t)},
          {"album", t.album},
          {"albumid", 0},
          {"albumpic", pic},
          {"songTimeMinutes", minutes_text(t.duration_s)},
          {"isListenFee", false},
          {"pic120", pic},
          {"name", t.name},
          {"online", 1}};
}

}  // namespace

std::string track_url(const Track& track, const std::string& base_url) {
  return base_url + "/music/" + percent_encode_path(track.serve_path);
}

std::string cover_url(const Track& track, const std::string& base_url) {
  return base_url + "/cover/" + std::to_string(track.rid);
}

// A negative duration shows as "00:00". 125 gives "02:05", and 6000 gives "100:00", because %02d
// only sets a minimum width.
std::string minutes_text(int seconds) {
  if (seconds < 0) seconds = 0;
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d", seconds / 60, seconds % 60);
  return buffer;
}

std::string search_reply(const std::vector<const Track*>& page, size_t total,
                         const ReplyContext& ctx) {
  json list = json::array();
  for (const Track* t : page) list.push_back(search_item(*t, ctx));
  // "total" is the count of every match, sent as a string, while "list" holds only the page passed
  // in.
  return percent_safe_text_of({{"code", 200},
                               {"msg", "success"},
                               {"curTime", ctx.now_ms},
                               {"data", {{"total", std::to_string(total)}, {"list", list}}},
                               {"reqId", request_id()},
                               {"profileId", "site"},
                               {"tId", ""}});
}

std::string link_reply(const Track* track, const ReplyContext& ctx) {
  // Without a track no URL is built; the body carries only code 404 and its message.
  if (!track) return text_of({{"code", 404}, {"msg", "not found"}});
  return text_of({{"code", 200}, {"msg", "success"}, {"data", track_url(*track, ctx.base_url)}});
}

std::string chart_reply(const std::vector<const Track*>& page, size_t total,
                        const ReplyContext& ctx) {
  json list = json::array();
  for (const Track* t : page) list.push_back(chart_item(*t, ctx));
  // Plain text_of here, because only search and lyric replies get the "%" escape.
  return text_of({{"code", 200},
                  {"curTime", ctx.now_ms},
                  {"data",
                   {{"img", ""},
                    {"num", std::to_string(total)},
                    {"pub", date_text(ctx.now_ms)},
                    {"musicList", list}}},
                  {"msg", "success"},
                  {"profileId", "site"},
                  {"reqId", request_id()},
                  {"tId", ""}});
}

std::string chart_unknown_reply(const ReplyContext& ctx) {
  return text_of({{"code", 404},
                  {"curTime", ctx.now_ms},
                  {"msg", "chart not found"},
                  {"profileId", "site"},
                  {"reqId", request_id()},
                  {"tId", ""}});
}

std::string csrf_missing_reply(const ReplyContext& ctx) {
  return text_of(
      {{"success", false}, {"message", "CSRF Token Not Found!"}, {"now", iso_time(ctx.now_ms)}});
}

std::string csrf_invalid_reply(const ReplyContext& ctx) {
  return text_of(
      {{"success", false}, {"message", "CSRF token Invalid!"}, {"now", iso_time(ctx.now_ms)}});
}

std::string lyric_reply(const Track& track, const std::vector<LyricLine>& lines,
                        const ReplyContext& ctx) {
  // Stays JSON null unless there is at least one line, so an empty array is never sent.
  json lrclist = nullptr;
  if (!lines.empty()) {
    lrclist = json::array();
    for (const auto& l : lines) {
      lrclist.push_back({{"lineLyric", l.text}, {"time", seconds_text(l.time_ms)}});
    }
  }
  // songinfo sends ids, duration and flags as strings, unlike the numbers in search and chart
  // items.
  const std::string id = std::to_string(track.rid);
  const json songinfo = {{"album", track.album},
                         {"albumId", "0"},
                         {"artist", track.artist},
                         {"artistId", "0"},
                         {"contentType", "0"},
                         {"duration", std::to_string(track.duration_s)},
                         {"hasEcho", nullptr},
                         {"hasMv", "0"},
                         {"id", id},
                         {"isdownload", "0"},
                         {"musicrId", "MUSIC_" + id},
                         {"mvpayinfo", nullptr},
                         {"online", "1"},
                         {"pay", "0"},
                         {"pic", cover_url(track, ctx.base_url)},
                         {"score100", "0"},
                         {"songName", track.name},
                         {"songTimeMinutes", minutes_text(track.duration_s)},
                         {"upTime", ""},
                         {"uploader", ""}};
  return percent_safe_text_of(
      {{"data",
        {{"lrclist", lrclist},
         {"simpl", {{"musiclist", json::array()}, {"playlist", json::array()}}},
         {"songinfo", songinfo}}},
       {"msg", "成功"},
       {"msgs", nullptr},
       {"profileid", "site"},
       {"reqid", request_id()},
       {"status", 200}});
}

// The context is not used; the reply carries only status 301 and a null "data".
std::string lyric_unknown_reply(const ReplyContext&) {
  return text_of({{"data", nullptr},
                  {"msg", "音乐查询失败"},
                  {"msgs", nullptr},
                  {"profileid", "site"},
                  {"reqid", request_id()},
                  {"status", 301}});
}

}  // namespace server
