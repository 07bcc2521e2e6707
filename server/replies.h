#pragma once
// The JSON texts of the catalogue's replies, in the members, types and envelopes
// of the services the player was written for. UTF-8 throughout; in search and
// lyric replies any "%" is sent as the escape \u0025, because the player
// percent-decodes those whole replies before reading them. Pure functions;
// never throw.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/library.h"
#include "server/lrc.h"

namespace server {

struct ReplyContext {
  std::string base_url;     // "http://host:port", no trailing "/"
  std::int64_t now_ms = 0;  // the reply's time, milliseconds since the epoch
};

// URL of the MP3 file and of the cover picture of `track`.
std::string track_url(const Track& track, const std::string& base_url);
std::string cover_url(const Track& track, const std::string& base_url);

// "mm:ss" (minutes grow past two digits when needed).
std::string minutes_text(int seconds);

// /api/music/list: {"code":200,"msg":"success",...,"data":{"total":"<n>","list":[...]}}.
std::string search_reply(const std::vector<const Track*>& page, size_t total,
                         const ReplyContext& ctx);
// /api/music/link: "data" is the MP3's URL; no track gives {"code":404,"msg":"not found"}.
std::string link_reply(const Track* track, const ReplyContext& ctx);
// /api/www/bang/bang/musicList:
// {"code":200,...,"data":{"num":"<n>","pub":"<date>","musicList":[...]}}.
std::string chart_reply(const std::vector<const Track*>& page, size_t total,
                        const ReplyContext& ctx);
// A chart id the catalogue does not have.
std::string chart_unknown_reply(const ReplyContext& ctx);
// The chart's answers when the csrf header is missing, or differs from the kw_token cookie.
std::string csrf_missing_reply(const ReplyContext& ctx);
std::string csrf_invalid_reply(const ReplyContext& ctx);
// /newh5/singles/songinfoandlrc: "lrclist" is null when there are no lines.
std::string lyric_reply(const Track& track, const std::vector<LyricLine>& lines,
                        const ReplyContext& ctx);
// An id the catalogue does not know: status 301, "data" null.
std::string lyric_unknown_reply(const ReplyContext& ctx);

}  // namespace server
