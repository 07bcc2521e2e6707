#pragma once
// INI profile files read and written by the rules the program relies on from
// the Windows profile functions:
// - sections and keys are found without regard to ASCII case, the first of
//   several equal ones wins; spaces and tabs around keys and values are
//   ignored, and a value wrapped in one pair of matching quotes loses them;
// - lines starting with ";" are comments; "\r\n", "\n" and "\r" all end a line;
// - a write replaces the value of the key where it stands, adds a missing key
//   at the end of its section and a missing section at the end of the file,
//   creates the file on first write and keeps every other line as it was.
// Texts and file names are the program's GBK byte texts; the content is kept as
// bytes (GBK). Calls block for the file's read or write; nothing is cached.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The value of `key` in `section` of the INI file `file`, or `fallback` (its
// trailing spaces removed) when the file, the section or the key is missing.
// The result is cut as a buffer of `buffer_size` bytes cuts it: at most
// buffer_size - 1 bytes, never splitting a double-byte character.
std::string read_profile_string(std::string_view file, std::string_view section,
                                std::string_view key, std::string_view fallback,
                                std::size_t buffer_size);

// Sets `key` in `section` of `file` to `value` (empty is a value too). The file
// is replaced as a whole, so a failed write leaves the old one intact. False
// when the file cannot be written, or when a name or the value holds a line
// break (it could not be read back and would break the file's other lines).
bool write_profile_string(std::string_view file, std::string_view section, std::string_view key,
                          std::string_view value);

}  // namespace platform
