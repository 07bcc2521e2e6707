/*
 * Reads piece keys as millisecond stamps or offsets and builds LyricTimeline, a whole-second index
 * over parse_lyric's lines. stamp_ms accepts minutes with a two-digit second and an optional
 * fraction, or seconds with a required "." fraction. offset_ms wants a signed integer after a
 * case-insensitive "offset:". Each timeline line is stored under its start second, and lookups
 * take the latest key at or before the second asked for.
 */
#include "player/lyric_timeline.h"

#include <algorithm>
#include <cctype>

#include "player/gbk_text.h"
#include "player/lyric_parse.h"
#include "player/lyric_rules.h"

namespace player {
namespace {

// Keeps numbers far from overflow: no lyric runs for a thousand hours.
constexpr std::size_t kMaxDigits = 7;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The run of digits at the start of `s` (at most kMaxDigits), as a number.
std::optional<long long> leading_number(std::string_view& s, std::size_t min_digits,
                                        std::size_t max_digits = kMaxDigits) {
  // Digits past the cap stay in s and make the caller's next check fail: "12345678:00" reads
  // 1234567, then meets "8" where ":" or "." must be.
  std::size_t n = 0;
  while (n < s.size() && n < max_digits && is_digit(s[n])) ++n;
  if (n < min_digits) return std::nullopt;
  long long value = 0;
  for (std::size_t i = 0; i < n; ++i) value = value * 10 + (s[i] - '0');
  s.remove_prefix(n);
  return value;
}

// ".2", ".20", ".200" (or ":20" after minutes and seconds) as milliseconds,
// digits past the third ignored; the empty text as 0.
std::optional<long long> fraction_ms(std::string_view s, bool colon_allowed) {
  if (s.empty()) return 0;
  if (s[0] != '.' && !(colon_allowed && s[0] == ':')) return std::nullopt;
  s.remove_prefix(1);
  if (s.empty() || !std::all_of(s.begin(), s.end(), is_digit)) return std::nullopt;
  long long ms = 0;
  // Pads or cuts to three digits: ".2" is 200, ".25" is 250, ".2567" is 256.
  for (std::size_t i = 0; i < 3; ++i) ms = ms * 10 + (i < s.size() ? s[i] - '0' : 0);
  return ms;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<long long> stamp_ms(std::string_view key) {
  key = trimmed(key);
  auto first = leading_number(key, 1);
  if (!first) return std::nullopt;
  if (!key.empty() && key[0] == ':') {
    key.remove_prefix(1);
    if (key.size() < 2 || !is_digit(key[0]) || !is_digit(key[1])) return std::nullopt;
    // Seconds take exactly two digits up to 59: "1:05" is 65000 and "01:05:20" is 65200, while
    // "1:5" and "1:60" are rejected.
    const long long seconds = (key[0] - '0') * 10 + (key[1] - '0');
    if (seconds > 59) return std::nullopt;
    auto fraction = fraction_ms(key.substr(2), true);
    if (!fraction) return std::nullopt;
    return (*first * 60 + seconds) * 1000 + *fraction;
  }
  // Seconds need their fraction: "12" alone could be anything.
  if (key.empty() || key[0] != '.') return std::nullopt;
  // "12." alone is 12000; "12.34" is 12340.
  if (key.size() == 1) return *first * 1000;
  auto fraction = fraction_ms(key, false);
  if (!fraction) return std::nullopt;
  return *first * 1000 + *fraction;
}

std::optional<long long> offset_ms(std::string_view key) {
  key = trimmed(key);
  constexpr std::string_view kTag = "offset:";
  // The tag must be followed by something; "offset:" alone is no offset.
  if (key.size() <= kTag.size()) return std::nullopt;
  for (std::size_t i = 0; i < kTag.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(key[i])) != kTag[i]) return std::nullopt;
  key = trimmed(key.substr(kTag.size()));
  long long sign = 1;
  if (!key.empty() && (key[0] == '+' || key[0] == '-')) {
    sign = key[0] == '-' ? -1 : 1;
    key.remove_prefix(1);
  }
  auto value = leading_number(key, 1);
  // Text after the number rejects the tag, as does a space between sign and digits: "offset: -500"
  // is -500, "offset:- 500" is nullopt.
  if (!value || !key.empty()) return std::nullopt;
  return sign * *value;
}

LyricTimeline::LyricTimeline(const std::vector<std::string>& pieces)
    : LyricTimeline(parse_lyric(pieces)) {}

LyricTimeline::LyricTimeline(const ParsedLyric& lyric) {
  // Lines come by start: of two in one second the later one wins.
  for (const LyricLine& line : lyric.lines) {
    lines_[line.start_ms / 1000] = {line.text, line.translation};
    if (!line.translation.empty()) translated_ = true;
  }
}

std::optional<std::string> LyricTimeline::line_at(long long second) const {
  auto it = lines_.upper_bound(second);
  if (it == lines_.begin()) return std::nullopt;
  // For keys 0, 5 and 9, second 7 finds 9 with upper_bound and steps back to 5's line.
  return std::prev(it)->second.text;
}

std::string LyricTimeline::translation_at(long long second) const {
  auto it = lines_.upper_bound(second);
  if (it == lines_.begin()) return {};
  return std::prev(it)->second.translation;
}

}  // namespace player
