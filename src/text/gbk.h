#pragma once
// The program's texts are GBK byte strings (code page 936, served by its
// superset GB18030): a byte of 0x80 or above leads a double-byte character.
// Pure functions; never block, never fail.
#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// Bytes of the character starting at `at`: two after a lead byte, unless the
// text ends there. Walking a text by this step never lands inside a character.
inline std::size_t char_length(std::string_view text, std::size_t at) {
  return (static_cast<unsigned char>(text[at]) >= 0x80 && at + 1 < text.size()) ? 2 : 1;
}

// GBK → UTF-8 and back, every byte (NUL included) converted; a sequence that
// cannot be converted becomes "?" and conversion goes on after its first byte.
std::string gbk_to_utf8(std::string_view gbk);
std::string utf8_to_gbk(std::string_view utf8);

// Bytes from the iconv encoding `from` to `to`: a sequence that cannot be
// converted becomes `bad` and conversion resumes `skip` bytes on. "" when
// iconv knows either name not.
std::string convert(std::string_view bytes, const char* from, const char* to, std::string_view bad,
                    std::size_t skip);

}  // namespace text
