#pragma once
// The main window as the program builds it, for the player's tests: the real
// runtime on Qt's offscreen platform, the shell's, catalogue's and player's
// handlers bound as at start-up, scripted dialogs, TUNEWELL_HOME in a temporary
// folder, outside services at a port where nothing listens. Events reach the
// handlers through Runtime::raise as real ones do; timers tick only when a test
// raises their tick.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scripted_dialogs.h"
#include "program/program_state.h"
#include "program/units.h"
#include "shell/runtime.h"
#include "support/app_environment.h"
#include "support/temp_dir.h"

namespace player_test {

using testing_support::gbk;
using testing_support::utf8;

// A real MP3 (sine, made by sox and lame) of `ms` milliseconds; `name` is UTF-8.
std::filesystem::path make_mp3(const std::filesystem::path& dir, const std::string& name, int ms);
// The same written by sox alone: no length header, so a player learns the
// length only once it has read part of the stream.
std::filesystem::path make_mp3_without_length_header(const std::filesystem::path& dir,
                                                     const std::string& name, int ms);

class PlayerWindowTest : public ::testing::Test {
 protected:
  PlayerWindowTest();
  ~PlayerWindowTest() override;

  // Remembers `folder` (UTF-8) in 列表.ini when given, binds the handlers and
  // loads the main window, whose start-up scans the remembered folder.
  void start(std::optional<std::string> folder = std::nullopt);

  // The user's actions.
  void click(shell::UnitRef button);  // a two-state button flips first, as a real click does
  void tick(shell::UnitRef timer);
  void select_entry(int index);
  void double_click_entry(int index);
  void show_page(int page);
  void move_bar(shell::UnitRef bar, long long position);
  // The player's play / pause / continue command, as the keyboard and the
  // desktop's controls give it.
  void play_pause_continue();

  // What the user sees, in UTF-8.
  std::string caption(shell::UnitRef unit) const;
  std::vector<std::string> entries(shell::UnitRef list) const;
  std::vector<long long> values(shell::UnitRef list) const;
  bool visible(shell::UnitRef unit) const;
  long long number(shell::UnitRef unit, shell::Prop prop) const;
  core::Playback playback() const { return state.core.playback(); }
  // Where the play timer last found the track, in whole seconds rounded down
  // (-1: nothing open; nullopt before its first tick).
  std::optional<long long> position_second() const {
    const auto ms = state.core.position_ms();
    if (!ms) return std::nullopt;
    return *ms < 0 ? (*ms - 999) / 1000 : *ms / 1000;
  }
  std::vector<std::string> paths() const;  // local_song_paths in UTF-8
  std::string ini() const;                 // 列表.ini as UTF-8 ("" when missing)

  // The GBK path of `name` (UTF-8) in `dir`, as the program writes paths.
  static std::string program_path(const std::filesystem::path& dir, const std::string& name);

  testing_support::TempDir home;
  platform::ScriptedDialogs dialogs;
  std::unique_ptr<shell::Runtime> ui;
  shell::ProgramState state;
};

// Runs `action`, which pops up a menu, and reads the menu while it is open:
// every visible item's caption (UTF-8) with whether it can be chosen. Chooses
// the item captioned `choose` (UTF-8) or, when empty, closes the menu. Returns
// nullopt when no menu opened.
struct MenuItem {
  std::string caption;
  bool enabled;
  bool operator==(const MenuItem&) const = default;
};
std::optional<std::vector<MenuItem>> with_popup(const std::function<void()>& action,
                                                const std::string& choose = {});

}  // namespace player_test
