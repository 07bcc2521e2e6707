#pragma once
// File search by wildcard and whole-file reads and writes. Paths and names are
// the program's GBK byte texts with "/" as the separator; they are converted
// to the UTF-8 names on disk here and nowhere else. Every call blocks for the
// file system and reports failure only through its result.
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The names (GBK, without their folder) of the files matching `pattern`: a
// path whose last part may hold the wildcards "*" (any run of characters) and
// "?" (one character), e.g. "/music/*.mp3". Names are compared without regard
// to ASCII case; only files are listed (a link to a file counts, folders never
// do), in the order the folder lists them. A pattern without "/" searches the
// current folder. A missing or unreadable folder gives an empty list; a name
// that cannot be written in GBK is left out, since no GBK path could open it.
std::vector<std::string> find_files(std::string_view pattern);

// True when `name` matches the wildcard `pattern` as find_files compares them.
bool wildcard_match(std::string_view pattern, std::string_view name);

// The whole content of the file at `path`; nullopt when it is missing, is not
// a regular file, cannot be read or holds more than `max_bytes`.
std::optional<std::string> read_whole_file(
    std::string_view path, std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

// Replaces the file at `path` with `bytes`: written beside it first and then
// renamed over it, so a failure leaves the old file intact. False on failure.
bool write_whole_file(std::string_view path, std::string_view bytes);

// The UTF-8 name on disk of a GBK path.
std::string disk_path(std::string_view path);

}  // namespace platform
