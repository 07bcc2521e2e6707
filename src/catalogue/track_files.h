#pragma once
// Names of downloaded files. Song names and singers come from an outside
// service, so every part is made safe before it becomes part of a path.
// Texts in and out are GBK; nothing here touches the disk.
#include <string>
#include <string_view>

namespace catalogue {

// `part` with "/" and control bytes (NUL included) replaced by "_". Double-byte
// characters are stepped over whole, so their trail bytes are never touched.
std::string safe_name_part(std::string_view part);

// song + " - " + singer + extension (".mp3" or ".lrc"), each part made safe and
// the whole name cut on a character boundary so that its UTF-8 form fits one
// file name on disk (255 bytes). Always a single path component.
std::string track_file_name(std::string_view song, std::string_view singer,
                            std::string_view extension);

// `folder` + "/" + `name`, or "" when the result would not lie directly inside
// `folder` (a name that is empty, "." or "..", or holds a "/").
std::string path_in_folder(std::string_view folder, std::string_view name);

}  // namespace catalogue
