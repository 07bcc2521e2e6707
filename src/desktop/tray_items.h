#pragma once
// The desktop's entries of the tray menu and the tray icon's hover text:
// Show/Hide, Play/Pause, Previous, Next and the repeat and shuffle modes come first (other parts of
// the program add theirs after them), Quit last; the tip reads "Tunewell" and the now-playing line.
#include "program/program_state.h"
#include "shell/runtime.h"

namespace desktop {

class TrayItems {
 public:
  TrayItems(shell::Runtime& ui, shell::ProgramState& state) : ui_(ui), state_(state) {}
  // Show/Hide, Play/Pause, Previous, Next, repeat, shuffle: before the window is made.
  void add_first();
  // Preferences, a separator and Quit: once the window stands and every part
  // added its items.
  void add_last();
  // The captions and the tip for what shows and plays now.
  void update();

 private:
  shell::Runtime& ui_;
  shell::ProgramState& state_;
  int show_item_ = -1;
  int play_item_ = -1;
  int repeat_item_ = -1;
  int shuffle_item_ = -1;
};

}  // namespace desktop
