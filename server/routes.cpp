/*
 * Answers the catalogue's HTTP requests from Library snapshots. handle first strips the secret
 * path prefix and applies the Host check and the method and body rules. route then dispatches by
 * path to search, link, chart, lyric, media, cover or index. Every handler except media calls
 * refresh_if_changed before taking a snapshot, then looks tracks up by rid and passes them to the
 * reply builders. Lyric and picture files are found beside the track and read through the
 * library's open_inside. Any exception becomes a logged 500.
 */
#include "server/routes.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <optional>
#include <vector>

#include "server/byte_range.h"
#include "server/lrc.h"
#include "server/placeholder_cover.h"
#include "server/replies.h"
#include "server/search.h"
#include "server/tag_reader.h"
#include "server/text_codec.h"
#include "text/ascii.h"
#include "text/utf8.h"

namespace server {
namespace fs = std::filesystem;

namespace {

constexpr const char* kJson = "application/json; charset=utf-8";
constexpr int kRecentChart = 93;
constexpr int kMostPlayedChart = 158;
// Page sizes from the query are clamped to 1..kMaxPageSize. The two byte limits cap the size of
// any lyric or picture file that is read.
constexpr std::int64_t kMaxPageSize = 300;
constexpr std::uintmax_t kMaxLyricBytes = 1 << 20;
constexpr std::uintmax_t kMaxCoverBytes = 16u << 20;

std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// A query number, or `fallback` when missing or not a number.
std::int64_t int_param(const HttpRequest& req, const char* name, std::int64_t fallback) {
  // The whole text must be a number. "12" gives 12; "12abc", "" and "+3" give the fallback; "-3"
  // gives -3, which the caller clamps.
  const std::string text = req.param(name);
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return fallback;
  return v;
}

// A track id: digits, possibly with the "MUSIC_" prefix the player sends.
std::optional<std::uint32_t> rid_of_text(std::string text) {
  // "MUSIC_42" and "42" both give 42. A sign, other trailing text or a value beyond uint32 gives
  // nothing.
  if (text.rfind("MUSIC_", 0) == 0) text.erase(0, 6);
  std::uint32_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

std::string trim_spaces(std::string s) {
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The value of cookie `name` in the request's Cookie headers, or nullopt.
std::optional<std::string> cookie(const HttpRequest& req, const std::string& name) {
  // Each Cookie header is split on ";", and names and values are trimmed of spaces. Only the first
  // "=" splits, so a value may contain "=". The first match wins: "a=1; kw_token= x " gives "x".
  const size_t count = req.header_count("Cookie");
  for (size_t i = 0; i < count; ++i) {
    const std::string all = req.header("Cookie", i);
    size_t start = 0;
    // start <= size lets the last segment be examined, even an empty one after a final ";", before
    // start passes the end.
    while (start <= all.size()) {
      size_t end = all.find(';', start);
      if (end == std::string::npos) end = all.size();
      const std::string pair = all.substr(start, end - start);
      start = end + 1;
      const auto eq = pair.find('=');
      if (eq == std::string::npos || trim_spaces(pair.substr(0, eq)) != name) continue;
      return trim_spaces(pair.substr(eq + 1));
    }
  }
  return std::nullopt;
}

// Only these characters, at most 255 of them, may be copied from the Host header into links.
bool safe_host(const std::string& host) {
  if (host.empty() || host.size() > 255) return false;
  return std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == ':' || c == '[' || c == ']' || c == '_';
  });
}

// The name part of a Host value ("name", "name:port", "[v6]:port"); empty when
// the port is not a number.
std::string host_name_of(std::string_view host) {
  // "localhost:8760" gives "localhost" and "[::1]:80" gives "[::1]". "name:x", "name:" and an
  // unbracketed "::1" all give "".
  std::string_view name = host, port;
  if (!host.empty() && host[0] == '[') {
    const size_t close = host.find(']');
    if (close == std::string_view::npos) return {};
    name = host.substr(0, close + 1);
    port = host.substr(close + 1);
  } else if (const size_t colon = host.find(':'); colon != std::string_view::npos) {
    name = host.substr(0, colon);
    port = host.substr(colon);
  }
  // port includes its ":", so a length of two to six allows one to five digits.
  if (!port.empty()) {
    if (port.size() < 2 || port.size() > 6 || port[0] != ':' ||
        port.find_first_not_of("0123456789", 1) != std::string_view::npos) {
      return {};
    }
  }
  return std::string(name);
}

// "localhost", an IPv4 address in 127/8 or the IPv6 loopback, bracketed or not.
bool is_loopback_name(const std::string& name) {
  if (equals_ignoring_case(name, "localhost")) return true;
  std::string bare = name;
  if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']') {
    bare = bare.substr(1, bare.size() - 2);
  }
  in_addr v4{};
  // Loopback for IPv4 means 127/8: the top byte, in host order, must be 127.
  if (inet_pton(AF_INET, bare.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return inet_pton(AF_INET6, bare.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// The leading bytes decide before the declared type does. A declared type is kept only when it
// starts with "image/".
std::string sniff_image_type(const std::string& bytes, const std::string& declared) {
  if (bytes.rfind("\xFF\xD8\xFF", 0) == 0) return "image/jpeg";
  if (bytes.rfind("\x89PNG", 0) == 0) return "image/png";
  if (bytes.rfind("GIF8", 0) == 0) return "image/gif";
  if (bytes.size() > 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WEBP") == 0) {
    return "image/webp";
  }
  return declared.rfind("image/", 0) == 0 ? declared : "application/octet-stream";
}

// The content of `file` (a real path inside the music folder), opened beneath
// the folder without following a link, so a link swapped in after the name
// was resolved leads nowhere; nothing when it is larger than `limit`.
std::optional<std::string> read_small_file(const Library& library, const fs::path& file,
                                           std::uintmax_t limit) {
  const int fd = library.open_inside(file);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> bytes;
  // A failed fstat or a file above `limit` gives nothing; an empty file gives an empty string.
  if (::fstat(fd, &st) == 0 && static_cast<std::uintmax_t>(st.st_size) <= limit) {
    bytes.emplace(static_cast<size_t>(st.st_size), '\0');
    size_t have = 0;
    // Reads retry after EINTR and stop at end of file or on an error. The result is cut to what
    // arrived, so a file that shrank meanwhile is served short.
    while (have < bytes->size()) {
      const ssize_t n = ::read(fd, bytes->data() + have, bytes->size() - have);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      have += static_cast<size_t>(n);
    }
    bytes->resize(have);
  }
  ::close(fd);
  return bytes;
}

// The first file in `folder` whose lower-case name is one of `names` (earlier
// names win), as its real location when that lies inside the music folder.
std::optional<fs::path> named_file_in(const Library& library, const fs::path& folder,
                                      const std::vector<std::string>& names) {
  std::error_code ec;
  // One slot per wanted name, filled by the first directory entry that matches it. `names` must be
  // lower-case to match.
  std::vector<fs::path> found(names.size());
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = text::ascii_lowercase(it->path().filename().string());
    for (size_t i = 0; i < names.size(); ++i) {
      if (name == names[i] && found[i].empty()) found[i] = it->path();
    }
  }
  // Slots are tried in the order of `names`. When one leads outside the folder or is not a regular
  // file, the next name is still tried.
  for (const auto& f : found) {
    if (f.empty()) continue;
    // A link may point anywhere; only what really lies inside the folder is served.
    const fs::path real = fs::canonical(f, ec);
    if (!ec && library.contains(real) && fs::is_regular_file(real, ec)) return real;
  }
  return std::nullopt;
}

// The ".lrc" beside `track`: same name, extension in any case.
std::optional<fs::path> lyric_file_of(const Library& library, const fs::path& track) {
  // For "Song.MP3" this looks for "song.lrc", so "Song.LRC" and the other spellings in the same
  // folder all match.
  fs::path exact = track;
  exact.replace_extension(".lrc");
  return named_file_in(library, track.parent_path(),
                       {text::ascii_lowercase(exact.filename().string())});
}

// A picture file that names itself the cover of everything in its folder.
std::optional<fs::path> folder_cover_of(const Library& library, const fs::path& track) {
  return named_file_in(
      library, track.parent_path(),
      {"cover.jpg", "folder.jpg", "front.jpg", "cover.png", "folder.png", "front.png"});
}

HttpReply json_reply(std::string text) {
  HttpReply reply;
  reply.content_type = kJson;
  reply.body = std::move(text);
  return reply;
}

HttpReply status_reply(int status) {
  HttpReply reply;
  reply.status = status;
  return reply;
}

}  // namespace

CatalogueRoutes::CatalogueRoutes(const Options& options, Library& library, RequestLog& log)
    : options_(options), library_(library), log_(log) {
  // A web page whose name the attacker points at 127.0.0.1 reaches a loopback
  // service from the user's own browser, with its own name in Host. Without a
  // secret, a loopback service answers only to loopback names (and the name
  // it was told to put in links).
  check_host_ = options_.secret.empty() && is_loopback_name(options_.host);
  if (check_host_ && !options_.base_url.empty()) {
    const std::string rest = options_.base_url.substr(options_.base_url.find("://") + 3);
    link_host_ = host_name_of(rest.substr(0, rest.find('/')));
  }
}

bool CatalogueRoutes::host_served(const HttpRequest& req) const {
  // Browsers always send Host; a client without one (HTTP/1.0) is no web page.
  if (!check_host_) return true;
  // Several Host headers are refused outright. A malformed port leaves the name empty, which is
  // refused too.
  const size_t hosts = req.header_count("Host");
  if (hosts == 0) return true;
  if (hosts > 1) return false;
  const std::string name = host_name_of(req.header("Host"));
  if (name.empty()) return false;
  return is_loopback_name(name) || (!link_host_.empty() && equals_ignoring_case(name, link_host_));
}

std::string CatalogueRoutes::base_url(const HttpRequest& req) const {
  const std::string prefix = options_.secret.empty() ? "" : "/" + options_.secret;
  if (!options_.base_url.empty()) return options_.base_url + prefix;
  const std::string scheme = options_.cert.empty() ? "http://" : "https://";
  const std::string host = req.header("Host");
  if (safe_host(host)) return scheme + host + prefix;
  std::string listen =
      options_.host == "0.0.0.0" || options_.host == "::" ? "127.0.0.1" : options_.host;
  if (listen.find(':') != std::string::npos) listen = "[" + listen + "]";
  return scheme + listen + ":" + std::to_string(port_) + prefix;
}

HttpReply CatalogueRoutes::handle(const HttpRequest& req) {
  HttpReply reply;
  try {
    std::string path = req.path;
    if (!options_.secret.empty()) {
      // Everything lives below the secret; without it there is nothing at all.
      const std::string prefix = "/" + options_.secret;
      // With secret "abc", "/abc" becomes "/" and "/abc/api/music/list" becomes "/api/music/list".
      // "/abcd" or "/x" clears the path, and that request gets 404.
      if (path.rfind(prefix, 0) != 0 ||
          (path.size() > prefix.size() && path[prefix.size()] != '/')) {
        path.clear();
      } else {
        path.erase(0, prefix.size());
        if (path.empty()) path = "/";
      }
    }
    // The order matters: a path outside the secret gets 404 whatever its Host says, and only a
    // served Host reaches the method and body checks.
    if (path.empty()) {
      reply = status_reply(404);
    } else if (!host_served(req)) {
      reply = status_reply(403);
    } else if (req.method != "GET" && req.method != "HEAD") {
      reply = status_reply(405);
      reply.headers.emplace_back("Allow", "GET, HEAD");
    } else if (req.has_body) {
      reply = status_reply(413);
    } else {
      reply = route(req, path);
    }
  } catch (const std::exception& e) {
    // Any exception thrown while handling is logged here and answered with a 500 and a JSON body.
    log_.note(std::string("request failed: ") + e.what());
    reply = json_reply("{\"code\":500,\"msg\":\"internal error\"}");
    reply.status = 500;
  }
  return reply;
}

HttpReply CatalogueRoutes::route(const HttpRequest& req, const std::string& path) {
  if (path == "/") return index();
  if (path == "/api/music/list") return search(req);
  if (path == "/api/music/link") return link(req);
  if (path == "/api/www/bang/bang/musicList") return chart(req);
  if (path == "/newh5/singles/songinfoandlrc") return lyric(req);
  // "/music/" needs a non-empty rest, which media receives as it stands.
  if (path.rfind("/music/", 0) == 0 && path.size() > 7) return media(req, path.substr(7));
  if (path.rfind("/cover/", 0) == 0) {
    std::string name = path.substr(7);
    // One ".jpg" or ".png" suffix is dropped, then up to ten digits are accepted. rid_of_text
    // later rejects values beyond the uint32 range.
    for (const char* ext : {".jpg", ".png"}) {
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ext) == 0)
        name.resize(name.size() - 4);
    }
    if (!name.empty() && name.size() <= 10 &&
        std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return cover(name);
    }
  }
  return status_reply(404);
}

HttpReply CatalogueRoutes::search(const HttpRequest& req) {
  library_.refresh_if_changed();
  std::string key = req.param("key");
  // A key that is not valid UTF-8 is taken as GB18030 and converted.
  if (!text::is_valid_utf8(key)) key = gb18030_to_utf8(key);
  // Page numbers below 1 become 1, and sizes default to 30 and are clamped to 1..300.
  const std::int64_t page = std::max<std::int64_t>(1, int_param(req, "pageNo", 1));
  const std::int64_t size =
      std::clamp<std::int64_t>(int_param(req, "pageSize", 30), 1, kMaxPageSize);
  const auto snap = library_.snapshot();
  const auto found = find_tracks(*snap, key);
  return json_reply(
      search_reply(page_of(found, page, size), found.size(), {base_url(req), now_ms()}));
}

HttpReply CatalogueRoutes::link(const HttpRequest& req) {
  library_.refresh_if_changed();
  const auto snap = library_.snapshot();
  const auto rid = rid_of_text(req.param("rid"));
  const Track* track = rid ? snap->find(*rid) : nullptr;
  // A HEAD request only looks; a play is a link handed out.
  if (track && req.method == "GET") library_.count_play(track->rid);
  return json_reply(link_reply(track, {base_url(req), now_ms()}));
}

HttpReply CatalogueRoutes::chart(const HttpRequest& req) {
  const ReplyContext ctx{base_url(req), now_ms()};
  const std::string csrf = req.header("csrf");
  // The csrf header is checked before the library is touched. A missing kw_token cookie compares
  // unequal and gets the invalid-token reply.
  if (csrf.empty()) return json_reply(csrf_missing_reply(ctx));
  if (cookie(req, "kw_token") != csrf) return json_reply(csrf_invalid_reply(ctx));

  library_.refresh_if_changed();
  const auto snap = library_.snapshot();
  const std::int64_t bang = int_param(req, "bangId", 0);
  std::vector<const Track*> chart;
  // Only bangId 93, which gives recent tracks, and 158, which gives most played from the library's
  // play counts, are charts. Any other id gets chart_unknown_reply.
  if (bang == kRecentChart) {
    chart = recent_tracks(*snap);
  } else if (bang == kMostPlayedChart) {
    chart = most_played_tracks(*snap, library_.play_counts());
  } else {
    return json_reply(chart_unknown_reply(ctx));
  }
  // The chart pages with "pn" and "rn", by default page 1 of 30.
  const std::int64_t page = std::max<std::int64_t>(1, int_param(req, "pn", 1));
  const std::int64_t size = std::clamp<std::int64_t>(int_param(req, "rn", 30), 1, kMaxPageSize);
  return json_reply(chart_reply(page_of(chart, page, size), chart.size(), ctx));
}

HttpReply CatalogueRoutes::lyric(const HttpRequest& req) {
  library_.refresh_if_changed();
  const auto snap = library_.snapshot();
  const auto rid = rid_of_text(req.param("musicId"));
  const Track* track = rid ? snap->find(*rid) : nullptr;
  if (!track) return json_reply(lyric_unknown_reply({base_url(req), now_ms()}));
  std::vector<LyricLine> lines;
  // A missing, unopenable or over-long lyric file leaves `lines` empty, so lyric_reply sends a
  // null lrclist.
  if (const auto file = lyric_file_of(library_, track->file)) {
    if (const auto bytes = read_small_file(library_, *file, kMaxLyricBytes)) {
      lines = parse_lrc(text_file_to_utf8(*bytes));
    }
  }
  return json_reply(lyric_reply(*track, lines, {base_url(req), now_ms()}));
}

HttpReply CatalogueRoutes::media(const HttpRequest& req, const std::string& rel_path) {
  // No refresh or snapshot is needed here: the file is opened by path and its size read from the
  // open descriptor.
  const int fd = library_.open_media(rel_path);
  if (fd < 0) return status_reply(404);
  HttpReply reply;
  reply.file_fd = fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return status_reply(404);
  const auto size = static_cast<std::int64_t>(st.st_size);
  reply.content_type = "audio/mpeg";
  reply.headers.emplace_back("Accept-Ranges", "bytes");
  // Ranges are defined for GET only; a HEAD gives the whole file's headers.
  const RangeDecision range =
      req.method == "GET" ? decide_range(req.header("Range"), size) : RangeDecision{};
  // Without a usable range, and for HEAD, the reply spans the whole file.
  reply.file_offset = 0;
  reply.file_length = size;
  if (range.kind == RangeDecision::kUnsatisfiable) {
    HttpReply refused = status_reply(416);
    refused.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
    return refused;
  }
  // Content-Range's end is inclusive: first 100 and length 50 give "bytes 100-149/<size>".
  if (range.kind == RangeDecision::kPartial) {
    reply.status = 206;
    reply.file_offset = range.first;
    reply.file_length = range.length;
    reply.headers.emplace_back("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                    std::to_string(range.first + range.length - 1) +
                                                    "/" + std::to_string(size));
  }
  return reply;
}

HttpReply CatalogueRoutes::cover(const std::string& rid_text) {
  library_.refresh_if_changed();
  const auto snap = library_.snapshot();
  const auto rid = rid_of_text(rid_text);
  const Track* track = rid ? snap->find(*rid) : nullptr;
  if (!track) return status_reply(404);
  HttpReply reply;
  // The embedded picture comes first, then a named picture in the folder, then a placeholder
  // seeded by the rid, so the same track always gets the same placeholder.
  if (track->has_cover) {
    if (const auto pic = read_embedded_cover(track->file, kMaxCoverBytes)) {
      // The sniffed bytes override the type the tag declares.
      reply.content_type = sniff_image_type(pic->bytes, pic->mime_type);
      reply.body = pic->bytes;
      return reply;
    }
  }
  if (const auto folder = folder_cover_of(library_, track->file)) {
    if (const auto bytes = read_small_file(library_, *folder, kMaxCoverBytes)) {
      reply.content_type = sniff_image_type(*bytes, "");
      reply.body = *bytes;
      return reply;
    }
  }
  reply.content_type = "image/png";
  reply.body = placeholder_cover_png(track->rid);
  return reply;
}

HttpReply CatalogueRoutes::index() {
  library_.refresh_if_changed();
  const auto snap = library_.snapshot();
  HttpReply reply;
  reply.content_type = "text/plain; charset=utf-8";
  // A plain-text count of the tracks in the current snapshot.
  reply.body = "tunewell-catalogue: " + std::to_string(snap->tracks.size()) + " tracks\n";
  return reply;
}

}  // namespace server
