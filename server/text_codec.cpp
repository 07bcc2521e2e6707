/*
 * Turns the encodings met in tags, text files and file names into UTF-8, and builds the folded,
 * path-escaped and log-safe forms of text. Decoders try UTF-8 first and fall back to GBK through
 * gb18030_to_utf8; looks_like_gbk_text guards that fallback where Latin-1 is the other choice.
 * fold_for_match relies on one UTF-8 ctype locale created on first use and shared by every call.
 */
#include "server/text_codec.h"
#include "text/gbk.h"
#include "text/percent.h"
#include "text/utf8.h"

#include <locale.h>
#include <wctype.h>

#include <cstdint>

namespace server {
namespace {

// An invalid or cut-off sequence becomes "?" and the conversion resumes `step`
// bytes further on.
std::string convert(std::string_view bytes, const char* from, size_t step) {
  return text::convert(bytes, from, "UTF-8", "?", step);
}

// Created once, thread-safely, on first call. If neither locale can be made the result is null,
// and fold_for_match then skips lowercasing.
locale_t utf8_ctype() {
  static const locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
  }();
  return loc;
}

}  // namespace

std::string gb18030_to_utf8(std::string_view bytes) {
  return text::gbk_to_utf8(bytes);
}

std::string text_file_to_utf8(std::string_view bytes) {
  const auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  // A mark followed by bytes that are not UTF-8 is a GBK file saved by a tool that
  // added the mark anyway.
  if (starts("\xEF\xBB\xBF")) {
    const std::string_view rest = bytes.substr(3);
    return text::is_valid_utf8(rest) ? std::string(rest) : gb18030_to_utf8(rest);
  }
  // UTF-16 resumes two bytes on after a bad unit, keeping later units aligned.
  if (starts("\xFF\xFE")) return convert(bytes.substr(2), "UTF-16LE", 2);
  if (starts("\xFE\xFF")) return convert(bytes.substr(2), "UTF-16BE", 2);
  if (text::is_valid_utf8(bytes)) return std::string(bytes);
  return gb18030_to_utf8(bytes);
}

// Two passes. First, every byte at or above 0x80 must lead a pair: lead 0x81 to 0xFE, then a trail
// of 0x40 to 0xFE other than 0x7F; a lead as last byte fails, and all-ASCII input fails for lack
// of any pair. Second, the converted text may hold only ASCII and the listed ranges and
// punctuation.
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
    const size_t n = text::decode_utf8(utf8, i, cp);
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
  return text::is_valid_utf8(bytes) ? std::string(bytes) : gb18030_to_utf8(bytes);
}

std::string fold_for_match(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  const locale_t loc = utf8_ctype();
  char32_t cp = 0;
  for (size_t i = 0; i < utf8.size();) {
    const size_t n = text::decode_utf8(utf8, i, cp);
    // A byte that does not start valid UTF-8 is copied unchanged and decoding resumes at the next
    // byte.
    if (n == 0) {
      out += utf8[i++];
      continue;
    }
    i += n;
    // Example: U+FF21 minus 0xFEE0 is U+0041 'A', which the lowercasing below turns into 'a'.
    if (cp >= 0xFF01 && cp <= 0xFF5E) cp -= 0xFEE0;  // full-width ASCII
    if (cp == 0x3000) cp = ' ';                      // ideographic space
    if (loc) cp = static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), loc));
    text::append_utf8(out, cp);
  }
  return out;
}

std::string percent_encode_path(std::string_view bytes) {
  // Letters, digits, `-._~` and `/` stay as they are, so path separators survive; every other byte
  // is left to text::percent_escape.
  return text::percent_escape(bytes, [](unsigned char b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
           b == '.' || b == '_' || b == '~' || b == '/';
  });
}

std::string printable_for_log(std::string_view bytes) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  char32_t cp = 0;
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const size_t n = text::decode_utf8(bytes, i, cp);
    // C1 controls act on terminals as C0 ones do (U+009B starts a sequence),
    // and the bidi overrides make a line read otherwise than it is written.
    const bool hidden_control =
        n > 1 && ((cp >= 0x80 && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) ||
                  (cp >= 0x2066 && cp <= 0x2069));
    // Only the multi-byte UTF-8 form counts here: U+009B written as C2 9B becomes \xc2\x9b, while
    // a lone 0x9B byte is invalid UTF-8 and is escaped by the branch below.
    if (hidden_control) {
      for (size_t k = 0; k < n; ++k) {
        const auto byte = static_cast<unsigned char>(bytes[i + k]);
        out += "\\x";
        out += hex[byte >> 4];
        out += hex[byte & 0x0F];
      }
      i += n;
      continue;
    }
    // Backslash is escaped too, so a literal \x in the input cannot pass for an escape in the log.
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
