#pragma once
// File names on disk are UTF-8 bytes as a rule, but any bytes in fact. The
// program's GBK texts (GB18030) carry a byte that is no UTF-8 as one
// private-use character, U+EF80 + (byte - 0x80), so that such a name still
// lists, plays and reads back as the very bytes on disk. A name that really
// holds one of those characters has its bytes carried the same way, so the
// mapping never loses a name. Pure functions.
#include <string>
#include <string_view>

namespace text {

// The GBK text of a name (or path) as the disk holds it.
std::string name_from_disk(std::string_view bytes);

// The bytes on disk of a GBK name or path: its UTF-8 form with every carried
// byte put back.
std::string disk_name(std::string_view gbk);

// A GBK name for the user's eyes: every carried byte shown as U+FFFD.
std::string shown_name(std::string_view gbk);

}  // namespace text
