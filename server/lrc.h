#pragma once
// Reading of ".lrc" lyric files in the layouts found beside MP3 files: time tags
// as minutes and seconds ("[01:02.50]") or as plain seconds ("[62.5]"), several
// tags before one line, and the one-line form "[0.0]a[1.99]b" that the player
// writes when it downloads a lyric. Pure functions; never throw.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace server {

struct LyricLine {
  std::int64_t time_ms = 0;  // from the start of the track, after any [offset:]
  std::string text;          // the line without its tags, trimmed; may be empty
};

// The timed lines of a UTF-8 lyric text in time order (lines sharing a time keep
// their file order). Lines without a time tag (titles, [ar:] and the like) are
// dropped; an [offset:N] tag moves every line N milliseconds earlier.
std::vector<LyricLine> parse_lrc(std::string_view utf8);

// A time as the lyric endpoint sends it: seconds with at least one and at most
// three decimals, no trailing zeros beyond the first ("0.0", "24.4", "170.04").
std::string seconds_text(std::int64_t ms);

}  // namespace server
