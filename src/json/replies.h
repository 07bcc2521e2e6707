#pragma once
// Service replies read into typed records.
//
// Texts in and out are UTF-8: a reply is passed as the service sent it (its
// percent-escapes already decoded), and every text handed back is UTF-8. A
// byte of the reply that is not part of a well-formed UTF-8 sequence reads as
// one "?", and so does an escaped half of a surrogate pair without its other
// half ("\ud800"), as they did when replies were turned into GBK first; one bad
// byte in a name does not cost the whole reply.
//
// Every value reads as text by the same rule: a string as its characters; a
// number with at most 13 significant digits, as "%.13g" writes it ("40098317",
// "0.5", "1.234567890123e+19", "-0"); true and false as "true" and "false";
// null, an object, an array and a missing member as "".
//
// A reply fails to parse when it is not exactly one JSON value (nothing, a
// comment, single quotes, a trailing comma or anything after the value), when
// it is `null`, when it starts with a byte order mark, when its arrays and
// objects nest more than 1000 deep, or when a number's exponent is written past
// ten million ("1e10000001"; "1e400" reads as "inf").
//
// Pure functions: they never block, never throw and keep nothing between calls.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace json {

// One track of a search page or a chart, from the members rid, name, artist,
// songTimeMinutes and pic. HTML character references ("&nbsp;") are left as
// they arrive.
// The most rows of a track list and lines of a lyric a reply may bring; the
// rest is left out (a page holds 50 or 80 rows, a song a few hundred lines).
inline constexpr std::size_t kMostRows = 1000;
inline constexpr std::size_t kMostLyricLines = 5000;

struct TrackRow {
  std::string rid, song, singer, duration, picture, album;
  friend bool operator==(const TrackRow&, const TrackRow&) = default;
};

// The tracks of the array at `array_path` ("data.list" on a search page,
// "data.musicList" on a chart), one per element in reply order; an element
// that is no object gives a row of empty texts. std::nullopt when the reply
// fails to parse; no rows when `array_path` holds no array.
//
// A path is member names joined by dots and element indexes (decimal, no
// leading zero) in brackets, "data.list[3].items"; one starting with a bracket
// indexes the reply itself ("[0].list"), and the empty path is the reply
// itself. An index on an object reads its member of that name. A path that
// does not read so names nothing.
std::optional<std::vector<TrackRow>> read_track_rows(std::string_view reply,
                                                     std::string_view array_path);

// The play link, "data" as text ("" when it is missing or null); std::nullopt
// when the reply fails to parse.
std::optional<std::string> read_play_link(std::string_view reply);

// One line of a lyric: `time` is the member time as text (seconds, "24.4"),
// `text` the member lineLyric, HTML character references left as they arrive.
struct LyricLine {
  std::string time, text;
  friend bool operator==(const LyricLine&, const LyricLine&) = default;
};

// The lines of "data.lrclist" in reply order; none when the reply fails to
// parse or holds no such array.
std::vector<LyricLine> read_lyric_lines(std::string_view reply);

}  // namespace json
