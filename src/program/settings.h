#pragma once
// The program's one settings file, 列表.ini in the program's folder (GBK): its
// one key (section 列表, key 列表1) remembers the music folder. Every reader
// and writer of the key goes through here.
#include <string>
#include <string_view>

namespace shell {

// The settings file's full path.
std::string settings_file_path();
// The remembered folder; "" when the file or the key is missing. Reads the disk.
std::string read_music_folder();
// Remembers `folder`. Writes the disk; a failed write is silent.
void write_music_folder(std::string_view folder);

}  // namespace shell
