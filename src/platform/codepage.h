#pragma once
// Code page conversion between the program's byte texts and UTF-16, as the
// program calls it (GBK and UTF-8 bytes convert with text/gbk.h). Code page 936 (and 0, the system
// ANSI page) is served by GB18030, the superset of GBK; 65001 is UTF-8. Never blocks; never fails:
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

}  // namespace platform
