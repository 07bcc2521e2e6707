#include "catalogue/music_folder_setting.h"

namespace catalogue {

// Filled in over the INI and file adapters once they land.
std::string read_music_folder_setting() {
  return {};
}
void write_music_folder_setting(std::string_view) {}
std::string find_first_file(std::string_view) {
  return {};
}

}  // namespace catalogue
