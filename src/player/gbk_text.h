#pragma once
// Searches in the program's GBK texts. Every search steps over double-byte
// characters (lead byte 0x80 or above) whole, so a delimiter byte that is the
// second half of a character is never taken for the delimiter.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "net/text_encoding.h"

namespace player {

// Byte offset of the first / last `c` in `text`, or npos.
std::size_t find_first(std::string_view text, char c);
std::size_t find_last(std::string_view text, char c);

// The local list's entries split at "-" as the lyric text is split at "[".
using net::split_text;

// `text` with every occurrence of `what` (non-empty) removed.
std::string remove_all(std::string_view text, std::string_view what);

}  // namespace player
