#pragma once
// The music folder remembered in 列表.ini (section "列表", key "列表1") beside
// the program, and the file search the download uses. Texts are GBK.
#include <string>
#include <string_view>

namespace catalogue {

// The remembered folder, "" when none (or no settings file). Reads the disk.
std::string read_music_folder_setting();
// Remembers `folder`. Writes the disk; a failed write is silent.
void write_music_folder_setting(std::string_view folder);

}  // namespace catalogue
