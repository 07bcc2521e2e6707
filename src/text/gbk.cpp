#include "text/gbk.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace text {

std::string convert(std::string_view in, const char* from, const char* to, std::string_view bad,
                    std::size_t skip) {
  std::string out;
  if (in.empty()) return out;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  out.resize(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  while (src_left > 0) {
    std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    if (r != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      std::size_t used = out.size() - dst_left;
      out.resize(out.size() * 2);
      dst = out.data() + used;
      dst_left = out.size() - used;
      continue;
    }
    // EILSEQ or EINVAL (truncated tail): write the replacement and step over.
    if (dst_left < bad.size()) {
      std::size_t used = out.size() - dst_left;
      out.resize(out.size() * 2 + bad.size());
      dst = out.data() + used;
      dst_left = out.size() - used;
    }
    std::memcpy(dst, bad.data(), bad.size());
    dst += bad.size();
    dst_left -= bad.size();
    std::size_t step = std::min(skip, src_left);
    src += step;
    src_left -= step;
  }
  out.resize(out.size() - dst_left);
  iconv_close(cd);
  return out;
}

std::string gbk_to_utf8(std::string_view gbk) {
  return convert(gbk, "GB18030", "UTF-8", "?", 1);
}

std::string utf8_to_gbk(std::string_view utf8) {
  return convert(utf8, "UTF-8", "GB18030", "?", 1);
}

}  // namespace text
