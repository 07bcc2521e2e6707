#pragma once
// The desktop's entries of the tray menu and the tray icon's hover text:
// Show/Hide, Play/Pause, Previous and Next come first (other parts of the
// program add theirs after them), Quit last; the tip reads "Tunewell" and the
// now-playing line.
#include "shell/runtime.h"

namespace desktop {

class TrayItems {
 public:
  explicit TrayItems(shell::Runtime& ui) : ui_(ui) {}
  // Show/Hide, Play/Pause, Previous, Next: before the window is made.
  void add_first();
  // A separator and Quit: once the window stands and every part added its items.
  void add_last();
  // The captions and the tip for what shows and plays now.
  void update();

 private:
  shell::Runtime& ui_;
  int show_item_ = -1;
  int play_item_ = -1;
};

}  // namespace desktop
