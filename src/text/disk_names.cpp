#include "text/disk_names.h"

#include "text/ascii.h"
#include "text/gbk.h"
#include "text/utf8.h"

namespace text {
namespace {

constexpr char32_t kCarriedFirst = 0xEF80;  // carries byte 0x80; U+EFFF carries 0xFF

bool is_carrier(char32_t cp) {
  return cp >= kCarriedFirst && cp <= kCarriedFirst + 0x7F;
}

// Calls `valid(run)` for every run of well-formed UTF-8 that is no carrier and
// `raw(byte)` for every other byte, in order.
template <typename Valid, typename Raw>
void walk(std::string_view bytes, Valid valid, Raw raw) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t cp = 0;
    const std::size_t n = decode_utf8(bytes, i, cp);
    if (n != 0 && !is_carrier(cp)) {
      i += n;
      continue;
    }
    valid(bytes.substr(run, i - run));
    const std::size_t end = n == 0 ? i + 1 : i + n;
    for (; i < end; ++i) raw(static_cast<unsigned char>(bytes[i]));
    run = i;
  }
  valid(bytes.substr(run));
}

}  // namespace

std::string name_from_disk(std::string_view bytes) {
  // An ASCII name reads the same in both code pages: no conversion for it.
  if (is_ascii(bytes)) return std::string(bytes);
  std::string utf8;
  walk(
      bytes, [&](std::string_view run) { utf8 += run; },
      [&](unsigned char b) { append_utf8(utf8, kCarriedFirst + (b - 0x80)); });
  return utf8_to_gbk(utf8);
}

std::string disk_name(std::string_view gbk) {
  const std::string utf8 = gbk_to_utf8(gbk);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    const std::size_t n = decode_utf8(utf8, i, cp);
    if (n != 0 && is_carrier(cp)) {
      out += static_cast<char>(0x80 + (cp - kCarriedFirst));
    } else {
      out.append(utf8, i, n == 0 ? 1 : n);
    }
    i += n == 0 ? 1 : n;
  }
  return out;
}

std::string shown_name(std::string_view gbk) {
  const std::string utf8 = gbk_to_utf8(gbk);
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    const std::size_t n = decode_utf8(utf8, i, cp);
    if (n != 0 && is_carrier(cp))
      append_utf8(out, 0xFFFD);
    else
      out.append(utf8, i, n == 0 ? 1 : n);
    i += n == 0 ? 1 : n;
  }
  return utf8_to_gbk(out);
}

}  // namespace text
