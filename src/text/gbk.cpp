#include "text/gbk.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace text {
namespace {

// Opening a converter loads and sets up its tables each time (GB18030's are
// large), and texts are converted many times a second while playing; so each
// thread keeps the few it has opened.
class Converters {
 public:
  ~Converters() {
    for (const Entry& e : entries_) iconv_close(e.cd);
  }
  iconv_t get(const char* from, const char* to) {
    for (const Entry& e : entries_)
      if (e.from == from && e.to == to) {
        iconv(e.cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        return e.cd;
      }
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return cd;
    if (entries_.size() == kMost) {
      iconv_close(entries_.front().cd);
      entries_.erase(entries_.begin());
    }
    entries_.push_back({from, to, cd});
    return cd;
  }

 private:
  struct Entry {
    std::string from;
    std::string to;
    iconv_t cd;
  };
  static constexpr std::size_t kMost = 4;
  std::vector<Entry> entries_;
};

}  // namespace

std::string convert(std::string_view in, const char* from, const char* to, std::string_view bad,
                    std::size_t skip) {
  std::string out;
  if (in.empty()) return out;
  thread_local Converters converters;
  iconv_t cd = converters.get(from, to);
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
  return out;
}

std::string gbk_to_utf8(std::string_view gbk) {
  return convert(gbk, "GB18030", "UTF-8", "?", 1);
}

std::string utf8_to_gbk(std::string_view utf8) {
  return convert(utf8, "UTF-8", "GB18030", "?", 1);
}

}  // namespace text
