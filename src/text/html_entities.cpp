/*
 * Decodes HTML character references in GBK text in one pass. The text is walked by char_length, so
 * a reference is looked for only at the start of a character. replacement maps a reference's name
 * to its GBK text, and numeric parses its decimal or hex code point. A numeric result goes through
 * UTF-8 and then utf8_to_gbk. A reference that is not understood is copied unchanged.
 */
#include "text/html_entities.h"

#include <optional>

#include "text/gbk.h"
#include "text/utf8.h"

namespace text {
namespace {

// No reference this decodes is longer than "&#x10FFFF;" or "&nbsp;".
constexpr std::size_t kMaxReference = 12;

std::optional<char32_t> numeric(std::string_view digits) {
  int base = 10;
  if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
    base = 16;
    digits.remove_prefix(1);
  }
  // At most 8 digits are allowed, and the value is checked against 0x10FFFF after each digit, so
  // char32_t cannot overflow. For example, "x110000" fails on its last digit.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  char32_t value = 0;
  for (char c : digits) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return std::nullopt;
    value = value * base + static_cast<char32_t>(d);
    if (value > 0x10FFFF) return std::nullopt;
  }
  // Zero and surrogates are refused because they name no character.
  if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return value;
}

// The GBK text a reference's name (between "&" and ";") stands for.
std::optional<std::string> replacement(std::string_view name) {
  if (name == "nbsp") return " ";
  if (name == "amp") return "&";
  if (name == "lt") return "<";
  if (name == "gt") return ">";
  if (name == "quot") return "\"";
  if (name == "apos") return "'";
  if (name.empty() || name[0] != '#') return std::nullopt;
  const auto cp = numeric(name.substr(1));
  if (!cp) return std::nullopt;
  std::string utf8;
  append_utf8(utf8, *cp);
  return utf8_to_gbk(utf8);
}

}  // namespace

std::string decode_html_entities(std::string_view gbk) {
  std::string out;
  out.reserve(gbk.size());
  for (std::size_t i = 0; i < gbk.size();) {
    const std::size_t n = char_length(gbk, i);
    if (gbk[i] == '&') {
      // The ';' must fall within the 12 bytes starting at '&'. For example, "&amp;x" gives end 4,
      // the name "amp", and a step of 5 bytes past the reference.
      const std::size_t end = gbk.substr(i, kMaxReference).find(';');
      if (end != std::string_view::npos) {
        if (auto text = replacement(gbk.substr(i + 1, end - 1))) {
          out += *text;
          i += end + 1;
          continue;
        }
      }
    }
    out.append(gbk.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace text
