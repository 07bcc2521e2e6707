#include "platform/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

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

// Converts `in` from one encoding to another; an input sequence that cannot be
// converted becomes `bad` in the output and conversion resumes after `skip` bytes.
std::string convert(const char* to, const char* from, std::string_view in, std::string_view bad,
                    size_t skip) {
  std::string out;
  if (in.empty()) return out;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  out.resize(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  while (src_left > 0) {
    size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      size_t used = out.size() - dst_left;
      out.resize(out.size() * 2);
      dst = out.data() + used;
      dst_left = out.size() - used;
      continue;
    }
    // EILSEQ or EINVAL (truncated tail): write the replacement and step over.
    if (dst_left < bad.size()) {
      size_t used = out.size() - dst_left;
      out.resize(out.size() * 2 + bad.size());
      dst = out.data() + used;
      dst_left = out.size() - used;
    }
    std::memcpy(dst, bad.data(), bad.size());
    dst += bad.size();
    dst_left -= bad.size();
    size_t step = std::min(skip, src_left);
    src += step;
    src_left -= step;
  }
  out.resize(out.size() - dst_left);
  iconv_close(cd);
  return out;
}

}  // namespace

std::u16string to_wide(std::string_view bytes, unsigned code_page) {
  const char* name = iconv_name(code_page);
  if (!name) return {};
  static const char16_t question[] = u"?";
  std::string raw =
      convert("UTF-16LE", name, bytes,
              std::string_view(reinterpret_cast<const char*>(question), sizeof(char16_t)), 1);
  std::u16string wide(raw.size() / 2, u'\0');
  std::memcpy(wide.data(), raw.data(), wide.size() * 2);
  return wide;
}

std::string from_wide(std::u16string_view wide, unsigned code_page) {
  const char* name = iconv_name(code_page);
  if (!name) return {};
  std::string_view raw(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
  return convert(name, "UTF-16LE", raw, "?", 2);
}

std::string gbk_to_utf8_bytes(std::string_view gbk) {
  return convert("UTF-8", "GB18030", gbk, "?", 1);
}

std::string utf8_to_gbk_bytes(std::string_view utf8) {
  return convert("GB18030", "UTF-8", utf8, "?", 1);
}

}  // namespace platform
