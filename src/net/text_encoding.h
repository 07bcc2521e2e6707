#pragma once
// Text, code page and URL encoding. Texts are byte strings in code page 936
// (GBK, served by GB18030) unless a function says otherwise; positions count
// bytes from 1. Every function is pure: no shared state, never blocks, never
// fails (bad input gives a best-effort text, never an exception).
#include <string>
#include <string_view>
#include <vector>

namespace net {

inline constexpr unsigned kCodePageAnsi = 0;  // the system page, which is 936
inline constexpr unsigned kCodePageGbk = 936;
inline constexpr unsigned kCodePageUtf8 = 65001;

// `text` (up to its first NUL) in `code_page` → a UTF-16LE buffer: the code
// units, a terminating zero unit, and zero padding up to the room measured in
// the system code page. An unknown code page gives a buffer of zeros.
std::string to_utf16(std::string_view text, unsigned code_page = kCodePageUtf8);
// A UTF-16LE buffer (read up to its first zero unit) → text in `code_page`,
// cut at its first NUL. Characters the page lacks become "?".
std::string from_utf16(std::string_view utf16, unsigned code_page = kCodePageAnsi);

// Percent-encodes every byte as "%XX" (upper-case hex). With `keep_unreserved`
// the bytes "-", ".", digits and ASCII letters stay as they are. With `to_utf8`
// the text is converted from GBK to UTF-8 first. "" gives "".
std::string url_encode(std::string_view text, bool keep_unreserved = false, bool to_utf8 = false);
// Decodes "%XX" escapes (either case of hex digit); "+" stays "+"; a decoded
// zero byte is dropped. A "%" without two hex digits still consumes the next
// two bytes and appends the low eight bits of its garbled value. With `to_gbk`
// the decoded bytes are taken as UTF-8 and converted to GBK.
std::string url_decode(std::string_view text, bool to_gbk = false);

// The text between the first `left` found at or after `start` (1-based; below
// 1 means 1) and the next `right` after it; "" when either is missing. In both
// delimiters "#引号" (in GBK) stands for a double quote. ASCII letters compare
// without case unless `case_sensitive`.
std::string text_between(std::string_view text, std::string_view left, std::string_view right,
                         int start = 1, bool case_sensitive = false);
// Everything after the first ":" with spaces trimmed; "" without a colon.
std::string text_after_colon(std::string_view text);
// Removes leading and trailing ASCII spaces and full-width spaces (A1 A1);
// tabs and line breaks stay.
std::string trim_spaces(std::string_view text);
// Removes every ASCII space and full-width space; other double-byte
// characters stay whole.
std::string remove_spaces(std::string_view text);

// The 1-based byte position of the first `what` in `text` at or after `start`
// (below 1 means 1), or -1 (also for an empty `what`). Candidates advance one
// character at a time (text::char_length), so a match never starts inside a
// double-byte character. Without `case_sensitive`, ASCII
// letters compare without case (never the second byte of a pair).
int find_text(std::string_view text, std::string_view what, int start = 1,
              bool case_sensitive = true);
// From the end: the 1-based position of the last `what` in `text`, or -1.
int find_text_last(std::string_view text, std::string_view what);

// Splits at every `delimiter` (never inside a double-byte character): empty
// pieces between delimiters are kept, a trailing empty piece is dropped, an
// empty text gives no pieces.
std::vector<std::string> split_text(std::string_view text, char delimiter);

}  // namespace net
