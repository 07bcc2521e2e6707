#include "platform/environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/settings_file.h"
#include "text/gbk.h"

namespace platform {
namespace {

std::string without_trailing_slashes(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string env_or(const char* name, std::string_view fallback) {
  const char* v = std::getenv(name);
  return without_trailing_slashes((v && *v) ? std::string(v) : std::string(fallback));
}

// The user's home: $HOME, else the password database's entry; "" when neither.
std::string home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home) return without_trailing_slashes(home);
  const passwd* entry = getpwuid(getuid());
  return entry && entry->pw_dir && *entry->pw_dir ? without_trailing_slashes(entry->pw_dir)
                                                  : std::string();
}

// $XDG_CONFIG_HOME, or ~/.config; a relative value is ignored, as the XDG rules say.
std::filesystem::path config_home() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
    return without_trailing_slashes(xdg);
  const std::string home = home_folder();
  return home.empty() ? std::filesystem::path() : std::filesystem::path(home) / ".config";
}

std::filesystem::path executable_folder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

// The program's folder in UTF-8, and whether it is the per-user settings folder.
struct Place {
  std::filesystem::path folder;
  bool per_user = false;
};

Place settings_place() {
  if (const char* home = std::getenv("TUNEWELL_HOME"); home && *home)
    return {without_trailing_slashes(home), false};
  const std::filesystem::path exe_folder = executable_folder();
  std::error_code ec;
  if (!exe_folder.empty() && std::filesystem::exists(exe_folder / kPortableMarker, ec))
    return {exe_folder, false};
  const std::filesystem::path config = config_home();
  if (config.empty()) return {exe_folder.empty() ? "." : exe_folder, false};
  return {config / "tunewell", true};
}

// One value of user-dirs.dirs: "$HOME/..." or an absolute path, in double
// quotes, with "\" escaping the next character. "" when it is neither.
std::string user_dirs_value(std::string_view quoted, const std::string& home) {
  if (quoted.size() < 2 || quoted.front() != '"') return {};
  std::string value;
  for (std::size_t i = 1; i < quoted.size(); ++i) {
    if (quoted[i] == '"') break;
    if (quoted[i] == '\\' && i + 1 < quoted.size()) ++i;
    value += quoted[i];
  }
  if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
    // "$HOME" alone turns the folder off.
    value = without_trailing_slashes(value.substr(5));
    return value.size() > 1 ? home + value : std::string();
  }
  return value.rfind('/', 0) == 0 ? without_trailing_slashes(value) : std::string();
}

}  // namespace

std::string program_folder_path() {
  return text::utf8_to_gbk(settings_place().folder.string());
}

std::string program_folder() {
  const Place place = settings_place();
  std::error_code ec;
  std::filesystem::create_directories(place.folder, ec);
  if (place.per_user) {
    // Installs that kept 列表.ini beside the executable bring it along once.
    const std::filesystem::path name = std::u8string_view(u8"列表.ini");
    const std::filesystem::path earlier = executable_folder() / name;
    if (!std::filesystem::exists(place.folder / name, ec) && std::filesystem::exists(earlier, ec))
      std::filesystem::copy_file(earlier, place.folder / name, ec);
  }
  return text::utf8_to_gbk(place.folder.string());
}

std::string user_music_folder() {
  const std::string home = home_folder();
  std::string music;
  if (const std::filesystem::path config = config_home(); !config.empty()) {
    std::ifstream dirs(config / "user-dirs.dirs");
    for (std::string line; std::getline(dirs, line);) {
      const std::string_view key = "XDG_MUSIC_DIR=";
      if (line.rfind(key, 0) == 0)
        music = user_dirs_value(std::string_view(line).substr(key.size()), home);
    }
  }
  if (music.empty()) music = home.empty() ? std::string("/Music") : home + "/Music";
  return text::utf8_to_gbk(music);
}

std::string fallback_download_folder() {
  const std::string folder = user_music_folder() + "/Tunewell";
  std::error_code ec;
  std::filesystem::create_directories(text::gbk_to_utf8(folder), ec);
  return folder;
}

namespace {

// The environment (for tests and scripts) wins over what the user set in the
// preferences, which wins over the default.
std::string service_base(const ServiceBase& base) {
  if (const char* v = std::getenv(base.variable); v && *v) return without_trailing_slashes(v);
  const std::optional<std::string> chosen = SettingsFile::program_settings().text(base.key);
  if (chosen && !chosen->empty()) return without_trailing_slashes(*chosen);
  return base.fallback;
}

}  // namespace

std::string catalogue_base() {
  return service_base(kCatalogueBase);
}
std::string kuwo_web_base() {
  return service_base(kKuwoWebBase);
}
std::string kuwo_mobile_base() {
  return service_base(kKuwoMobileBase);
}
std::string ca_file() {
  return env_or("TUNEWELL_CA_FILE", "");
}
std::string audio_sink() {
  const char* v = std::getenv("TUNEWELL_AUDIO_SINK");
  return v ? std::string(v) : std::string();
}

}  // namespace platform
