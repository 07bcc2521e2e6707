/*
 * Each search steps by char_length from the text's start, so a match is only tried where a
 * character begins.
 */
#include "player/gbk_text.h"
#include "text/gbk.h"

namespace player {
using text::char_length;

std::size_t find_first(std::string_view text, char c) {
  for (std::size_t i = 0; i < text.size(); i += char_length(text, i))
    if (text[i] == c) return i;
  return std::string_view::npos;
}

std::size_t find_last(std::string_view text, char c) {
  std::size_t found = std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); i += char_length(text, i))
    if (text[i] == c) found = i;
  return found;
}

std::string remove_all(std::string_view text, std::string_view what) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // Without this guard an empty `what` would match at every offset and never advance `i`.
    if (!what.empty() && text.substr(i, what.size()) == what) {
      i += what.size();
      continue;
    }
    std::size_t n = char_length(text, i);
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace player
