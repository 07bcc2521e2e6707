#include "platform/environment.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "text/gbk.h"

namespace platform {
namespace {

std::string env_or(const char* name, std::string_view fallback) {
  const char* v = std::getenv(name);
  std::string s = (v && *v) ? std::string(v) : std::string(fallback);
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

std::string program_folder() {
  if (const char* home = std::getenv("TUNEWELL_HOME"); home && *home) {
    std::string s = home;
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return text::utf8_to_gbk(s);
  }
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return ".";
  std::string folder = exe.parent_path().string();
  if (access(folder.c_str(), W_OK) == 0) return text::utf8_to_gbk(folder);
  // Installed where the binary's folder is read-only (e.g. /usr/bin): keep the
  // settings where the desktop keeps per-user configuration.
  std::string config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    config = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    config = std::string(home) + "/.config";
  } else {
    return text::utf8_to_gbk(folder);
  }
  std::filesystem::path dir = std::filesystem::path(config) / "tunewell";
  std::filesystem::create_directories(dir, ec);
  return text::utf8_to_gbk(dir.string());
}

std::string catalogue_base() {
  return env_or("TUNEWELL_CATALOGUE_BASE", "http://127.0.0.1:8760");
}
std::string kuwo_web_base() {
  return env_or("TUNEWELL_KUWO_WEB_BASE", "http://www.kuwo.cn");
}
std::string kuwo_mobile_base() {
  return env_or("TUNEWELL_KUWO_MOBILE_BASE", "http://m.kuwo.cn");
}
std::string ca_file() {
  return env_or("TUNEWELL_CA_FILE", "");
}
std::string audio_sink() {
  const char* v = std::getenv("TUNEWELL_AUDIO_SINK");
  return v ? std::string(v) : std::string();
}

}  // namespace platform
