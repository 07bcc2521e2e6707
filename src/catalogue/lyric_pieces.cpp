/*
 * Cuts lyric text at each "[" with net::split_text.
 */
#include "catalogue/lyric.h"
#include "net/text_encoding.h"

namespace catalogue {

std::vector<std::string> split_lyric_pieces(std::string_view lyric) {
  return net::split_text(lyric, '[');
}

}  // namespace catalogue
