#include "catalogue/lyric.h"

namespace catalogue {

std::vector<std::string> split_lyric_pieces(std::string_view lyric) {
  std::vector<std::string> pieces;
  if (lyric.empty()) return pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i < lyric.size();) {
    const auto c = static_cast<unsigned char>(lyric[i]);
    if (c >= 0x80 && i + 1 < lyric.size()) {
      i += 2;  // a trail byte may equal "[": never cut inside a character
      continue;
    }
    if (c == '[') {
      pieces.emplace_back(lyric.substr(start, i - start));
      start = i + 1;
    }
    ++i;
  }
  if (start < lyric.size()) pieces.emplace_back(lyric.substr(start));
  return pieces;
}

}  // namespace catalogue
