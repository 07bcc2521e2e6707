#pragma once
// The player on the session bus as org.mpris.MediaPlayer2.tunewell, so that
// media keys, desktop media widgets and playerctl can find and drive it. Every
// method goes through desktop/controls; PropertiesChanged and Seeked follow
// the core's changes of what plays, and the position is read once a second.
// Without a session bus it
// does nothing.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "program/program_state.h"
#include "shell/runtime.h"

namespace desktop {

class Mpris {
 public:
  Mpris(shell::Runtime& ui, shell::ProgramState& state);
  ~Mpris();
  Mpris(const Mpris&) = delete;
  Mpris& operator=(const Mpris&) = delete;

  // Registers on the session bus; false when there is none or the name is taken.
  bool start();
  // The bus name it got ("" before start or without a bus).
  std::string bus_name() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace desktop
