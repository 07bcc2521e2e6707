/*
 * Parses LRC lyric text one line at a time. Each line is trimmed, and a line holding an offset tag
 * only sets the shift. Any other line is split into runs of valid time tags, each run followed by
 * its words up to the next valid time tag, so stacked tags and the one-line form both become
 * separate entries. The offset is subtracted only after the whole text is read, so it applies to
 * every line wherever it stands, and the last offset tag wins. Times are then clamped at zero and
 * stable-sorted; seconds_text turns milliseconds back into decimal seconds.
 */
#include "server/lrc.h"
#include "text/ascii.h"

#include <algorithm>
#include <optional>

namespace server {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Reads up to `max_digits` digits at `pos`; nullopt when there are none or too many.
std::optional<std::int64_t> read_number(std::string_view s, size_t& pos, size_t max_digits) {
  const size_t start = pos;
  std::int64_t value = 0;
  while (pos < s.size() && is_digit(s[pos])) {
    // The limit is checked before a digit is added, so a run longer than max_digits fails outright
    // instead of being cut short.
    if (pos - start == max_digits) return std::nullopt;
    value = value * 10 + (s[pos] - '0');
    ++pos;
  }
  if (pos == start) return std::nullopt;
  return value;
}

// Milliseconds of a fraction's digits: ".5" is 500, ".04" 40; digits past the
// third are dropped.
std::int64_t read_fraction_ms(std::string_view s, size_t& pos) {
  std::int64_t ms = 0;
  int digits = 0;
  while (pos < s.size() && is_digit(s[pos])) {
    // Digits past the third are still consumed so that pos ends on whatever follows the fraction:
    // ".1234" gives 123.
    if (digits < 3) ms = ms * 10 + (s[pos] - '0'), ++digits;
    ++pos;
  }
  for (; digits < 3; ++digits) ms *= 10;
  return ms;
}

// A time tag at `pos` ("[" m ":" s ["." f] "]", "[" m ":" s ":" f "]" or
// "[" s ["." f] "]"): its time, with `end` just after the "]".
std::optional<std::int64_t> parse_time_tag(std::string_view s, size_t pos, size_t& end) {
  if (pos >= s.size() || s[pos] != '[') return std::nullopt;
  ++pos;
  // Minutes in the colon forms, seconds in the plain form; up to seven digits.
  const auto first = read_number(s, pos, 7);
  if (!first) return std::nullopt;
  std::int64_t ms = 0;
  if (pos < s.size() && s[pos] == ':') {
    ++pos;
    const auto seconds = read_number(s, pos, 2);
    if (!seconds) return std::nullopt;
    // "[01:02.50]": (1 * 60 + 2) * 1000 = 62000, and the fraction adds 500, giving 62500.
    ms = (*first * 60 + *seconds) * 1000;
    if (pos < s.size() && (s[pos] == '.' || s[pos] == ':')) ms += read_fraction_ms(s, ++pos);
  } else {
    // "[62.5]": 62000 plus 500 from the fraction.
    ms = *first * 1000;
    if (pos < s.size() && s[pos] == '.') ms += read_fraction_ms(s, ++pos);
  }
  // Anything other than "]" here, as in "[ar:...]" or "[1:2x]", rejects the tag.
  if (pos >= s.size() || s[pos] != ']') return std::nullopt;
  end = pos + 1;
  return ms;
}

// "[offset:+500]" and the like; nullopt for any other tag.
std::optional<std::int64_t> parse_offset_tag(std::string_view line) {
  constexpr std::string_view kTag = "[offset:";
  if (line.size() < kTag.size()) return std::nullopt;
  if (!text::equal_ignoring_case(line.substr(0, kTag.size()), kTag)) return std::nullopt;
  size_t pos = kTag.size();
  while (pos < line.size() && line[pos] == ' ') ++pos;
  bool negative = false;
  if (pos < line.size() && (line[pos] == '+' || line[pos] == '-')) negative = line[pos++] == '-';
  // Up to nine digits, so "[offset:+500]" gives 500 and "[offset: -250]" gives -250.
  const auto value = read_number(line, pos, 9);
  if (!value) return std::nullopt;
  return negative ? -*value : *value;
}

std::string_view trim(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Position of the next time tag at or after `pos`, or the line's end.
size_t next_time_tag(std::string_view line, size_t pos) {
  size_t end = 0;
  // Every "[" is tried, not just the first, so a bracket that does not open a valid time tag stays
  // part of the words.
  for (pos = line.find('[', pos); pos != std::string_view::npos; pos = line.find('[', pos + 1)) {
    if (parse_time_tag(line, pos, end)) return pos;
  }
  return line.size();
}

}  // namespace

std::vector<LyricLine> parse_lrc(std::string_view text) {
  std::vector<LyricLine> lines;
  std::int64_t offset = 0;
  size_t line_start = 0;
  // `<=` so a text ending in "\n" still visits the empty last segment, which yields nothing; an
  // empty text is one empty line.
  while (line_start <= text.size()) {
    size_t line_end = text.find('\n', line_start);
    if (line_end == std::string_view::npos) line_end = text.size();
    const std::string_view line = trim(text.substr(line_start, line_end - line_start));
    line_start = line_end + 1;

    if (const auto off = parse_offset_tag(line)) {
      offset = *off;
      continue;
    }
    size_t pos = 0;
    std::vector<std::int64_t> times;
    while (pos < line.size()) {
      size_t end = 0;
      // Gathers consecutive tags: "[00:10][00:20]chorus" gives two times that share "chorus".
      while (const auto t = parse_time_tag(line, pos, end)) {
        times.push_back(*t);
        pos = end;
      }
      if (times.empty()) break;  // a line that does not start with a time
      // The words stop at the next valid time tag, so "[0.0]a[1.99]b" yields "a" at 0 and "b" at
      // 1990.
      const size_t text_end = next_time_tag(line, pos);
      const std::string words(trim(line.substr(pos, text_end - pos)));
      for (const auto t : times) lines.push_back({t, words});
      times.clear();
      pos = text_end;
    }
  }
  // An offset of 500 moves 62500 to 62000; a result below zero is clamped to 0.
  for (auto& l : lines) l.time_ms = std::max<std::int64_t>(0, l.time_ms - offset);
  // Stable, so lines with the same time keep their order in the file.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const LyricLine& a, const LyricLine& b) { return a.time_ms < b.time_ms; });
  return lines;
}

std::string seconds_text(std::int64_t ms) {
  if (ms < 0) ms = 0;
  std::string out = std::to_string(ms / 1000) + ".";
  const auto frac = ms % 1000;
  // A whole number of seconds still gets one decimal: 24000 gives "24.0".
  if (frac == 0) return out + "0";
  // Adding 1000 pads to three digits: 170040 has frac 40, "1040" becomes "040", and trailing zeros
  // are stripped to "04", giving "170.04"; frac 400 gives "4".
  std::string digits = std::to_string(1000 + frac).substr(1);
  while (digits.back() == '0') digits.pop_back();
  return out + digits;
}

}  // namespace server
