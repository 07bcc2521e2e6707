#include "server/text_codec.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <cerrno>
#include <cstdint>

namespace server {
namespace {

// Length of the well-formed UTF-8 sequence at `pos` (its code point in `cp`),
// or 0 when the bytes there are not one.
size_t decode_utf8(std::string_view s, size_t pos, char32_t& cp) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  size_t len = 0;
  char32_t min = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (pos + len > s.size()) return 0;
  for (size_t i = 1; i < len; ++i) {
    const unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Converts with iconv; an invalid or cut-off sequence becomes "?" and the
// conversion resumes one byte further on.
std::string convert(std::string_view bytes, const char* from, size_t step) {
  std::string out;
  iconv_t cd = iconv_open("UTF-8", from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  char* in = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  char buffer[4096];
  while (in_left > 0) {
    char* o = buffer;
    size_t o_left = sizeof buffer;
    const size_t r = iconv(cd, &in, &in_left, &o, &o_left);
    out.append(buffer, static_cast<size_t>(o - buffer));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      out += '?';
      const size_t skip = in_left < step ? in_left : step;
      in += skip;
      in_left -= skip;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

locale_t utf8_ctype() {
  static const locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
  }();
  return loc;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  char32_t cp = 0;
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = decode_utf8(bytes, i, cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string gb18030_to_utf8(std::string_view bytes) {
  return convert(bytes, "GB18030", 1);
}

std::string text_file_to_utf8(std::string_view bytes) {
  const auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  // A mark followed by bytes that are not UTF-8 is a GBK file saved by a tool that
  // added the mark anyway.
  if (starts("\xEF\xBB\xBF")) {
    const std::string_view rest = bytes.substr(3);
    return is_valid_utf8(rest) ? std::string(rest) : gb18030_to_utf8(rest);
  }
  if (starts("\xFF\xFE")) return convert(bytes.substr(2), "UTF-16LE", 2);
  if (starts("\xFE\xFF")) return convert(bytes.substr(2), "UTF-16BE", 2);
  if (is_valid_utf8(bytes)) return std::string(bytes);
  return gb18030_to_utf8(bytes);
}

bool looks_like_gbk_text(std::string_view bytes) {
  bool any_pair = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) continue;
    if (lead == 0x80 || lead == 0xFF || i + 1 >= bytes.size()) return false;
    const auto trail = static_cast<unsigned char>(bytes[++i]);
    if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
    any_pair = true;
  }
  if (!any_pair) return false;
  const std::string utf8 = gb18030_to_utf8(bytes);
  char32_t cp = 0;
  for (size_t i = 0; i < utf8.size();) {
    const size_t n = decode_utf8(utf8, i, cp);
    if (n == 0) return false;
    i += n;
    const bool cjk = cp < 0x80 || (cp >= 0x4E00 && cp <= 0x9FFF) ||
                     (cp >= 0x3000 && cp <= 0x303F) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
                     (cp >= 0x3400 && cp <= 0x4DBF) || cp == 0x00B7 || cp == 0x2014 ||
                     cp == 0x2026 || (cp >= 0x2018 && cp <= 0x201D);
    if (!cjk) return false;
  }
  return true;
}

std::string file_name_to_utf8(std::string_view bytes) {
  return is_valid_utf8(bytes) ? std::string(bytes) : gb18030_to_utf8(bytes);
}

std::string fold_for_match(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  const locale_t loc = utf8_ctype();
  char32_t cp = 0;
  for (size_t i = 0; i < utf8.size();) {
    const size_t n = decode_utf8(utf8, i, cp);
    if (n == 0) {
      out += utf8[i++];
      continue;
    }
    i += n;
    if (cp >= 0xFF01 && cp <= 0xFF5E) cp -= 0xFEE0;  // full-width ASCII
    if (cp == 0x3000) cp = ' ';                      // ideographic space
    if (loc) cp = static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), loc));
    append_utf8(out, cp);
  }
  return out;
}

std::string percent_encode_path(std::string_view bytes) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    const bool keep = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                      b == '-' || b == '.' || b == '_' || b == '~' || b == '/';
    if (keep) {
      out += c;
    } else {
      out += '%';
      out += hex[b >> 4];
      out += hex[b & 0x0F];
    }
  }
  return out;
}

std::string printable_for_log(std::string_view bytes) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  char32_t cp = 0;
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const size_t n = decode_utf8(bytes, i, cp);
    if (n == 0 || b < 0x20 || b == 0x7F || b == '\\') {
      out += "\\x";
      out += hex[b >> 4];
      out += hex[b & 0x0F];
      ++i;
      continue;
    }
    out.append(bytes.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace server
