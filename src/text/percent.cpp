/*
 * Escapes each byte that keep rejects as '%' followed by two upper-case hex digits, high nibble
 * first. For example, 0x20 becomes "%20".
 */
#include "text/percent.h"

namespace text {

std::string percent_escape(std::string_view bytes, bool (*keep)(unsigned char byte)) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (keep(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

}  // namespace text
