// The user's music folder from user-dirs.dirs, and the download folder made in
// it when no music folder is remembered.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "net/scoped_env.h"
#include "text/gbk.h"
#include "platform/environment.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using net_tests::ScopedEnv;
using testing_support::TempDir;
using testing_support::write_file;

// The folder functions' results are compared after gbk_to_utf8, so every expected path can stay a
// plain UTF-8 literal such as "/音乐".
std::string utf8(const std::string& gbk) {
  return text::gbk_to_utf8(gbk);
}

TEST(UserMusicFolder, ComesFromUserDirsWithHomeExpandedElseHomeMusic) {
  TempDir home;
  const std::string h = home.str();
  struct Case {
    const char* what;
    std::optional<std::string> user_dirs;  // nullopt: no file
    std::string expected;
  };
  // Every case not built on a valid quoted absolute or "$HOME/…" value expects the fallback h +
  // "/Music", as do a bare "$HOME/" and a lookalike such as "$HOMEX".
  const Case cases[] = {
      {"no user-dirs.dirs", std::nullopt, h + "/Music"},
      {"$HOME form", "# written by xdg-user-dirs-update\nXDG_MUSIC_DIR=\"$HOME/音乐\"\n",
       h + "/音乐"},
      {"absolute, trailing slash",
       "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"/srv/tunes/\"\n", "/srv/tunes"},
      {"escaped quote and space", "XDG_MUSIC_DIR=\"$HOME/My \\\"Songs\\\"\"\n",
       h + "/My \"Songs\""},
      {"last line wins", "XDG_MUSIC_DIR=\"$HOME/a\"\nXDG_MUSIC_DIR=\"$HOME/b\"\n", h + "/b"},
      {"$HOME alone turns it off", "XDG_MUSIC_DIR=\"$HOME/\"\n", h + "/Music"},
      {"relative path is not allowed", "XDG_MUSIC_DIR=\"Music\"\n", h + "/Music"},
      {"unquoted", "XDG_MUSIC_DIR=$HOME/x\n", h + "/Music"},
      {"other variable only", "XDG_MUSIC_DIRS=\"$HOME/x\"\n", h + "/Music"},
      {"$HOMEX is not $HOME", "XDG_MUSIC_DIR=\"$HOMEX/x\"\n", h + "/Music"},
  };
  // The same cases run twice: with XDG_CONFIG_HOME unset, user-dirs.dirs is written under
  // $HOME/.config; with it set, under $HOME/cfg, which the variable names.
  for (const bool xdg_set : {false, true}) {
    const fs::path config = xdg_set ? home.path() / "cfg" : home.path() / ".config";
    ScopedEnv home_env("HOME", h);
    ScopedEnv config_env("XDG_CONFIG_HOME",
                         xdg_set ? std::optional<std::string>(config.string()) : std::nullopt);
    for (const Case& c : cases) {
      // The file is removed before each case so that a nullopt case does not read the one left by
      // the previous case; fs::remove on a missing file just returns false.
      fs::remove(config / "user-dirs.dirs");
      if (c.user_dirs) write_file(config / "user-dirs.dirs", *c.user_dirs);
      EXPECT_EQ(utf8(platform::user_music_folder()), c.expected)
          << c.what << (xdg_set ? " (XDG_CONFIG_HOME set)" : "");
    }
  }
}

TEST(UserMusicFolder, TheFallbackDownloadFolderIsMadeInIt) {
  TempDir home;
  ScopedEnv home_env("HOME", home.str());
  ScopedEnv config_env("XDG_CONFIG_HOME", std::nullopt);
  // XDG_CONFIG_HOME is cleared above, so the file goes under $HOME/.config.
  write_file(home.path() / ".config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/音乐\"\n");
  const std::string folder = utf8(platform::fallback_download_folder());
  // The download folder is the music folder plus "Tunewell", and the call creates it on disk.
  EXPECT_EQ(folder, home.str() + "/音乐/Tunewell");
  EXPECT_TRUE(fs::is_directory(folder));
  // Made again when it is gone, kept when it is there.
  write_file(fs::path(folder) / "kept.mp3", "x");
  EXPECT_EQ(utf8(platform::fallback_download_folder()), folder);
  EXPECT_TRUE(fs::exists(fs::path(folder) / "kept.mp3"));
}

}  // namespace
