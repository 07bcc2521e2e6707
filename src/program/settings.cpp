/*
 * Builds the settings file's path from the program folder and reads or writes its one music-folder
 * key through the profile routines. Each call rebuilds the path.
 */
#include "program/settings.h"

#include "platform/environment.h"
#include "platform/profile.h"
#include "program/texts.h"

namespace shell {

std::string settings_file_path() {
  std::string path = platform::program_folder();
  // Appends a separator only when one is missing; an empty folder yields "/" followed by the file
  // name.
  if (path.empty() || path.back() != '/') path += '/';
  path += texts::kListFile;
  return path;
}

std::string read_music_folder() {
  return platform::read_profile_string(settings_file_path(), texts::kListSection, texts::kListKey,
                                       "", texts::kListValueBuffer);
}

void write_music_folder(std::string_view folder) {
  platform::write_profile_string(settings_file_path(), texts::kListSection, texts::kListKey,
                                 folder);
}

}  // namespace shell
