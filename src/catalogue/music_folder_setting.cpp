#include "catalogue/music_folder_setting.h"

#include <vector>

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "shell/gbk_text.h"

namespace catalogue {

using shell::gbk;
namespace {

// Readers ask with a buffer of this size, as every reader of the key does.
constexpr std::size_t kValueBuffer = 10240;

std::string settings_file() {
  return platform::program_folder() + "/" + gbk(u8"列表.ini");
}

}  // namespace

std::string read_music_folder_setting() {
  return platform::read_profile_string(settings_file(), gbk(u8"列表"), gbk(u8"列表1"), "",
                                       kValueBuffer);
}

void write_music_folder_setting(std::string_view folder) {
  platform::write_profile_string(settings_file(), gbk(u8"列表"), gbk(u8"列表1"), folder);
}

}  // namespace catalogue
