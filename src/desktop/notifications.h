#pragma once
// A desktop notification when a new track starts playing: title, singer and
// cover through org.freedesktop.Notifications, each one replacing the last.
// None while the main window is the active one (the user sees the track
// there) or when the user turned them off ("notifications=0" in the
// program's own settings file).
#include <memory>

#include "program/program_state.h"
#include "shell/runtime.h"

namespace desktop {

class TrackNotifier {
 public:
  TrackNotifier(shell::Runtime& ui, shell::ProgramState& state);
  ~TrackNotifier();
  TrackNotifier(const TrackNotifier&) = delete;
  TrackNotifier& operator=(const TrackNotifier&) = delete;
  // Follows the core from now on.
  void start();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Whether track notifications are on (the settings file; on unless turned off).
bool notifications_on();
bool set_notifications_on(bool on);

}  // namespace desktop
