#pragma once
// Texts in GBK (code page 936, served by its superset GB18030), as the files
// and requests that need them hold them: a byte 0x81-0xFE leads a character of
// two bytes, or of four when a digit 0x30-0x39 follows it. Pure functions;
// never block, never fail.
#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// Bytes of the character starting at `at`: four for a GB18030 four-byte
// character, two after any other lead byte, one otherwise, and never past the
// end (a cut character's bytes stand alone). The one step every GBK text is
// walked by: it never lands inside a character.
inline std::size_t char_length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x81 || lead == 0xFF || at + 1 >= text.size()) return 1;
  const auto second = static_cast<unsigned char>(text[at + 1]);
  if (second >= 0x30 && second <= 0x39) return at + 3 < text.size() ? 4 : 1;
  return 2;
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
