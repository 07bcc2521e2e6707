/*
 * Converts between the program's byte texts and UTF-16 by picking a converter encoding for the
 * code page and handing the bytes to text::convert. Texts that are entirely ASCII skip the
 * converter and are widened or narrowed one unit at a time.
 */
#include "platform/codepage.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "text/gbk.h"

namespace platform {
namespace {

// Code pages 0 and 936 both map to GB18030, which contains GBK, so any GBK text decodes. An
// unknown page gives null, and both callers then return an empty text.
const char* iconv_name(unsigned code_page) {
  switch (code_page) {
    case kCodePageAnsi:
    case kCodePageGbk:
      return "GB18030";
    case kCodePageUtf8:
      return "UTF-8";
    default:
      return nullptr;
  }
}

template <class Char>
bool is_ascii(std::basic_string_view<Char> text) {
  return std::all_of(text.begin(), text.end(),
                     [](Char c) { return static_cast<std::make_unsigned_t<Char>>(c) < 0x80; });
}

}  // namespace

std::u16string to_wide(std::string_view bytes, unsigned code_page) {
  const char* name = iconv_name(code_page);
  if (!name) return {};
  // ASCII reads the same in every served code page; most texts are, and a
  // converter costs more to open than such a text to widen.
  if (is_ascii(bytes)) return std::u16string(bytes.begin(), bytes.end());
  // The replacement must be in the target encoding, UTF-16LE, so the two bytes of u"?" are passed
  // as raw chars.
  static const char16_t question[] = u"?";
  std::string raw =
      text::convert(bytes, name, "UTF-16LE",
                    std::string_view(reinterpret_cast<const char*>(question), sizeof(char16_t)), 1);
  // The converter's output is UTF-16LE bytes, copied two at a time into code units.
  std::u16string wide(raw.size() / 2, u'\0');
  std::memcpy(wide.data(), raw.data(), wide.size() * 2);
  return wide;
}

std::string from_wide(std::u16string_view wide, unsigned code_page) {
  const char* name = iconv_name(code_page);
  if (!name) return {};
  if (is_ascii(wide)) return std::string(wide.begin(), wide.end());
  std::string_view raw(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
  return text::convert(raw, "UTF-16LE", name, "?", 2);
}

}  // namespace platform
