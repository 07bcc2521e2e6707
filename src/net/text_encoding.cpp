/*
 * Byte-level helpers for GBK text. `text::char_length` drives the searching, splitting and space
 * handling, so no match, cut or trim falls inside a double-byte character. `find_text` is the core
 * matcher, and `find_text_last`, `text_between` and `text_after_colon` build on it and share its
 * 1-based positions. The UTF-16 conversions cut the text at its first NUL before converting.
 */
#include "net/text_encoding.h"

#include <algorithm>
#include <cstring>

#include "platform/codepage.h"
#include "text/ascii.h"
#include "text/gbk.h"
#include "text/percent.h"

namespace net {
namespace {

using text::char_length;

// The text as the program sees it: up to its first NUL.
std::string_view up_to_nul(std::string_view text) {
  size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

// `len` is the character length at `i`. A one-byte character is a space only as ' '; otherwise the
// first two bytes must both be 0xA1.
bool is_space_at(std::string_view text, size_t i, size_t len) {
  if (len == 1) return text[i] == ' ';
  return static_cast<unsigned char>(text[i]) == 0xA1 &&
         static_cast<unsigned char>(text[i + 1]) == 0xA1;
}

// Matches `what` at byte `at` of `text`. Case folding applies only to bytes
// that are single characters of `what`, never to a byte inside a character.
bool matches_at(std::string_view text, size_t at, std::string_view what, bool case_sensitive) {
  // Checked first so the loop never reads past `text`. For example, size 5, at 3 and a `what` of 4
  // bytes give 2 < 4, so no match.
  if (text.size() - at < what.size()) return false;
  for (size_t k = 0; k < what.size();) {
    // Steps through `what` by its own characters, so `len` decides whether case folding applies to
    // these bytes.
    const size_t len = char_length(what, k);
    for (size_t j = k; j < k + len; ++j) {
      char a = text[at + j];
      char b = what[j];
      if (!case_sensitive && len == 1) {
        a = text::ascii_upper(a);
        b = text::ascii_upper(b);
      }
      if (a != b) return false;
    }
    k += len;
  }
  return true;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  size_t done = 0;
  for (size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, done)) {
    out.append(text.substr(done, at - done)).append(to);
    done = at + from.size();
  }
  return out.append(text.substr(done));
}

// "#引号" in code page 936.
constexpr std::string_view kQuoteEscape = "#\xD2\xFD\xBA\xC5";

int hex_position(char c) {
  static constexpr std::string_view digits = "0123456789ABCDEF";
  size_t at = digits.find(text::ascii_upper(c));
  // Returns the digit's value plus one (0 gives 1, F gives 16), and callers subtract the one back.
  return at == std::string_view::npos ? -1 : static_cast<int>(at) + 1;
}

}  // namespace

std::string to_utf16(std::string_view text, unsigned code_page) {
  text = up_to_nul(text);
  // Room is measured in the system code page, as the program always has; it is
  // widened when the real conversion needs more, so nothing is ever lost.
  size_t room = platform::to_wide(text, kCodePageAnsi).size() + 1;
  std::u16string wide = platform::to_wide(text, code_page);
  // The buffer holds the larger of the room and the units plus a zero unit, at two bytes each. For
  // example, 3 units with room 5 give 10 bytes, the last 4 of them zero.
  std::string out(2 * std::max(room, wide.size() + 1), '\0');
  std::memcpy(out.data(), wide.data(), wide.size() * 2);
  return out;
}

std::string from_utf16(std::string_view utf16, unsigned code_page) {
  std::u16string wide;
  for (size_t i = 0; i + 1 < utf16.size(); i += 2) {
    // Bytes pair little-endian, low byte first; an odd trailing byte never forms a unit because of
    // the loop condition.
    char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(utf16[i]) |
                                          (static_cast<unsigned char>(utf16[i + 1]) << 8));
    if (unit == 0) break;
    wide.push_back(unit);
  }
  return std::string(up_to_nul(platform::from_wide(wide, code_page)));
}

std::string url_encode(std::string_view text, bool keep_unreserved, bool to_utf8) {
  if (text.empty()) return {};
  // Converted, the text ends at its first NUL as every converted text does.
  const std::string source = to_utf8 ? text::gbk_to_utf8(up_to_nul(text)) : std::string(text);
  // The predicate keeps no byte, so every byte is escaped.
  if (!keep_unreserved) return text::percent_escape(source, [](unsigned char) { return false; });
  return text::percent_escape(source, [](unsigned char c) {
    return c == '-' || c == '.' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
           (c >= 'a' && c <= 'z');
  });
}

std::string url_decode(std::string_view text, bool to_gbk) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // A digit missing at the end counts as position 1, i.e. the value 0.
    int p = i + 1 < text.size() ? hex_position(text[i + 1]) : 1;
    int q = i + 2 < text.size() ? hex_position(text[i + 2]) : 1;
    // For example, "%4a" gives p 5 and q 11, so (4*16 + 10) = 0x4A. A "%" at the very end gives 1
    // and 1, value 0, which is dropped below.
    unsigned char byte = static_cast<unsigned char>(((p - 1) * 16 + (q - 1)) & 0xFF);
    if (byte != 0) out.push_back(static_cast<char>(byte));
    // Skips both digit bytes, even past the end, where the loop condition then stops.
    i += 2;
  }
  // The conversion runs after all escapes are decoded, so a UTF-8 sequence spread over several
  // escapes is whole by then.
  return to_gbk ? text::utf8_to_gbk(out) : out;
}

int find_text(std::string_view text, std::string_view what, int start, bool case_sensitive) {
  if (what.empty()) return -1;
  // Turns the 1-based `start` into a 0-based index; any start of 0 or below begins at the first
  // byte.
  size_t at = start < 1 ? 0 : static_cast<size_t>(start) - 1;
  for (; at < text.size(); at += char_length(text, at)) {
    if (matches_at(text, at, what, case_sensitive)) return static_cast<int>(at) + 1;
  }
  return -1;
}

int find_text_last(std::string_view text, std::string_view what) {
  int last = -1;
  // Each search restarts one byte after the last hit, so overlapping matches count: "aaa" searched
  // for "aa" gives 2.
  for (int at = find_text(text, what); at != -1; at = find_text(text, what, at + 1)) last = at;
  return last;
}

std::vector<std::string> split_text(std::string_view text, char delimiter) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); i += char_length(text, i)) {
    // Only single-byte characters are compared with the delimiter, so the second byte of a pair
    // never splits.
    if (char_length(text, i) == 1 && text[i] == delimiter) {
      pieces.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  // A delimiter in the last byte leaves `start` at the size, so "a,,b," gives "a", "", "b".
  if (start < text.size()) pieces.emplace_back(text.substr(start));
  return pieces;
}

std::string text_between(std::string_view text, std::string_view left, std::string_view right,
                         int start, bool case_sensitive) {
  // The escape is replaced before searching, so the delimiters are matched with real quotes.
  std::string l = replace_all(left, kQuoteEscape, "\"");
  std::string r = replace_all(right, kQuoteEscape, "\"");
  int p = find_text(text, l, start, case_sensitive);
  if (p == -1) return {};
  // `s` is the 1-based position just past `left`. In "xx <b>hi</b>", "<b>" is found at 4, so `s`
  // is 7.
  int s = p + static_cast<int>(l.size());
  // `right` is searched from `s`, so it cannot overlap `left`. In the example it is found at 9.
  int e = find_text(text, r, s, case_sensitive);
  if (e == -1) return {};
  // `s - 1` is the 0-based start and `e - s` the length between the delimiters: substr(6, 2) is
  // "hi".
  return std::string(text.substr(static_cast<size_t>(s) - 1, static_cast<size_t>(e - s)));
}

std::string text_after_colon(std::string_view text) {
  int colon = find_text(text, ":");
  if (colon == -1) return {};
  // `colon` is 1-based, so as a 0-based index it points just past the colon.
  return trim_spaces(text.substr(static_cast<size_t>(colon)));
}

std::string trim_spaces(std::string_view text) {
  // Walk by characters so the end is trimmed on character boundaries too.
  size_t first_kept = text.size();
  size_t end_kept = 0;
  for (size_t i = 0; i < text.size();) {
    size_t len = char_length(text, i);
    if (!is_space_at(text, i, len)) {
      // Only the first kept character sets `first_kept`, while `end_kept` follows every kept one,
      // so inner spaces stay.
      if (first_kept == text.size()) first_kept = i;
      end_kept = i + len;
    }
    i += len;
  }
  // An empty text or one made only of spaces never moves `first_kept`, so it gives "".
  if (first_kept == text.size()) return {};
  return std::string(text.substr(first_kept, end_kept - first_kept));
}

std::string remove_spaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t len = char_length(text, i);
    // Each kept character is copied whole, `len` bytes at a time.
    if (!is_space_at(text, i, len)) out.append(text.substr(i, len));
    i += len;
  }
  return out;
}

}  // namespace net
