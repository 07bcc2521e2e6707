#pragma once
// The main window by keyboard alone. Typing goes to the search box unless a
// list has the focus; Ctrl+F or "/" focuses it. Enter in a list plays its
// selected row as a double-click does, Space plays or pauses (outside the
// search box), Ctrl+Left/Right go to the previous/next track (outside the
// search box, where they move by words), Ctrl+Up/Down set the volume,
// Left/Right seek five seconds on the seek bar and step the volume on the
// volume slider. Tab goes round the search box, the lists on show, the seek
// bar and the volume slider; Esc hides the window into the tray. A frame marks
// the control that the keyboard reached.
#include <memory>

#include "program/program_state.h"
#include "shell/runtime.h"

namespace desktop {

class Keyboard {
 public:
  Keyboard(shell::Runtime& ui, shell::ProgramState& state);
  ~Keyboard();
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;
  // Once the main window stands: makes the bars reachable and starts listening.
  void start();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace desktop
