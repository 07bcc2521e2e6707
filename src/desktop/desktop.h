#pragma once
// Tunewell on a Linux desktop: MPRIS on the session bus, the tray menu and
// tip, one player per settings folder with files handed over from later
// launches, the keyboard, and the session remembered across restarts.
#include <memory>
#include <string>
#include <vector>

#include "program/program_state.h"
#include "shell/runtime.h"

namespace desktop {

// The files and URLs named on the command line, as absolute UTF-8 paths or
// URLs; call it before the working folder changes. Options are left out,
// but for the player's commands (--play-pause, --play, --pause, --stop,
// --next, --previous), which come after the files as "command:NAME".
std::vector<std::string> file_arguments(int argc, char** argv);
// Whether `argument` is one of the player's command options.
bool is_command_option(const std::string& argument);

class Desktop {
 public:
  Desktop(shell::Runtime& ui, shell::ProgramState& state);
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // Once the main window stands: restores the session, then plays `files`
  // when there are any (and carries out the commands among them), and
  // starts listening to the desktop.
  void start(const std::vector<std::string>& files);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace desktop
