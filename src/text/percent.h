#pragma once
// Percent-escaping of bytes for URLs and request lines.
#include <string>
#include <string_view>

namespace text {

// Every byte for which `keep` is false becomes "%XX" (upper-case hex); the
// others stay as they are.
std::string percent_escape(std::string_view bytes, bool (*keep)(unsigned char byte));

// Bytes that may stand raw in a URL: the visible ASCII characters (0x21-0x7E).
inline bool is_visible_ascii(unsigned char byte) {
  return byte > 0x20 && byte < 0x7F;
}

}  // namespace text
