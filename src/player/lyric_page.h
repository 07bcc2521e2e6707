#pragma once
// The lyric page, the "歌词" tab beside the charts: the playing track's whole
// lyric a line per row, the line in force selected and kept in view as the
// track plays; a double-click on a row plays from that line.
#include <string>
#include <vector>

#include "platform/settings_file.h"
#include "player/lyric_parse.h"
#include "program/program_state.h"
#include "shell/runtime.h"

namespace player {

class LyricPage {
 public:
  // Fills the page again when the lyric or its shift changed, and selects the
  // line in force at `ms` (the player's position; -1: nothing open).
  void follow(shell::Runtime& ui, shell::ProgramState& state, long long ms);
  // The double-click: plays from the start of the chosen row's line.
  void seek_to_chosen(shell::Runtime& ui, shell::ProgramState& state);

 private:
  std::vector<std::string> pieces_;
  long long shift_ms_ = 0;
  bool built_ = false;
  ParsedLyric lyric_;
  int selected_ = -2;  // the row this page selected last
  platform::SettingsFile settings_ = platform::SettingsFile::program_settings();
};

}  // namespace player
