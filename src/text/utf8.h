#pragma once
// UTF-8 sequences, one code point at a time. Pure functions.
#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// Length of the well-formed UTF-8 sequence at `pos` (its code point in `cp`),
// or 0 when the bytes there are not one (overlong, surrogate, beyond U+10FFFF,
// cut short).
std::size_t decode_utf8(std::string_view bytes, std::size_t pos, char32_t& cp);

// True when every sequence of `bytes` is well-formed.
bool is_valid_utf8(std::string_view bytes);

// Appends the UTF-8 form of `cp` (any value up to U+10FFFF, surrogates as
// they stand).
void append_utf8(std::string& out, char32_t cp);

}  // namespace text
