#pragma once
// ASCII tests and case folding: only the letters A-Z and a-z change, whatever
// the locale, so the bytes of a double-byte character are never touched.
#include <string>
#include <string_view>

namespace text {

inline char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
inline char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// True when every byte is below 0x80: the text reads the same in every code
// page the program meets, so it needs no conversion.
inline bool is_ascii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// `text` with every ASCII capital made small.
std::string ascii_lowercase(std::string_view text);
// True when `a` and `b` differ at most in the case of ASCII letters.
bool equal_ignoring_case(std::string_view a, std::string_view b);
// True when `text` starts with "http://" or "https://" in any case: a web
// address, which streams, rather than a file.
bool is_web_url(std::string_view text);

}  // namespace text
