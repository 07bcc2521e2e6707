#include "player/gbk_text.h"

namespace player {
namespace {

std::size_t step(std::string_view text, std::size_t at) {
  return (static_cast<unsigned char>(text[at]) >= 0x80 && at + 1 < text.size()) ? 2 : 1;
}

}  // namespace

std::size_t find_first(std::string_view text, char c) {
  for (std::size_t i = 0; i < text.size(); i += step(text, i))
    if (text[i] == c) return i;
  return std::string_view::npos;
}

std::size_t find_last(std::string_view text, char c) {
  std::size_t found = std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); i += step(text, i))
    if (text[i] == c) found = i;
  return found;
}

std::string remove_all(std::string_view text, std::string_view what) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (!what.empty() && text.substr(i, what.size()) == what) {
      i += what.size();
      continue;
    }
    std::size_t n = step(text, i);
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace player
