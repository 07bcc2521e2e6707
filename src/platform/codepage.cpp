#include "platform/codepage.h"

#include <cstring>

#include "text/gbk.h"

namespace platform {
namespace {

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

}  // namespace

std::u16string to_wide(std::string_view bytes, unsigned code_page) {
  const char* name = iconv_name(code_page);
  if (!name) return {};
  static const char16_t question[] = u"?";
  std::string raw =
      text::convert(bytes, name, "UTF-16LE",
                    std::string_view(reinterpret_cast<const char*>(question), sizeof(char16_t)), 1);
  std::u16string wide(raw.size() / 2, u'\0');
  std::memcpy(wide.data(), raw.data(), wide.size() * 2);
  return wide;
}

std::string from_wide(std::u16string_view wide, unsigned code_page) {
  const char* name = iconv_name(code_page);
  if (!name) return {};
  std::string_view raw(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
  return text::convert(raw, "UTF-16LE", name, "?", 2);
}

}  // namespace platform
