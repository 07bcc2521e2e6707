#pragma once
// Code page conversion between the program's byte texts and UTF-16, as the
// program calls it. Code page 936 (and 0, the system ANSI page) is served by
// GB18030, the superset of GBK; 65001 is UTF-8. Never blocks; never fails:
// bytes that cannot be converted come out as "?".
#include <string>
#include <string_view>

namespace platform {

inline constexpr unsigned kCodePageAnsi = 0;
inline constexpr unsigned kCodePageGbk = 936;
inline constexpr unsigned kCodePageUtf8 = 65001;

// Bytes in `code_page` → UTF-16. An unknown code page gives an empty text.
std::u16string to_wide(std::string_view bytes, unsigned code_page);
// UTF-16 → bytes in `code_page`. Unpaired surrogates become "?".
std::string from_wide(std::u16string_view wide, unsigned code_page);

// Shortcuts used at the program's edges (Qt, file names, GStreamer, JSON engine).
std::string gbk_to_utf8_bytes(std::string_view gbk);
std::string utf8_to_gbk_bytes(std::string_view utf8);

}  // namespace platform
