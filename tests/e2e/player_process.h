#pragma once
// The real tunewell executable as a process of its own, pointed at a catalogue
// service and a home folder, and its two windows as the display shows them.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "desktop.h"

namespace e2e {

class PlayerProcess {
 public:
  // Starts tunewell with TUNEWELL_HOME = `home`, every service base = `base`
  // (the catalogue service serves all of them) and the command-line `args`; its
  // output goes to `home`/player.log (a later launch on the same home: player-N.log).
  PlayerProcess(const std::filesystem::path& home, const std::string& base,
                const std::vector<std::string>& args = {});
  // Ends the process (SIGTERM, then SIGKILL) when it still runs, and fails the
  // current test when its output holds a sanitizer's report.
  ~PlayerProcess();
  PlayerProcess(const PlayerProcess&) = delete;
  PlayerProcess& operator=(const PlayerProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool started() const { return pid_ > 0; }
  // Whether the process still runs (reaps it when it has ended).
  bool running();
  // Waits at most `limit` for the process to end; its exit status, or nullopt
  // when it still runs or ended by a signal (`end_signal` says which).
  std::optional<int> wait_exit(Millis limit);
  int end_signal() const { return signal_; }
  // What the player wrote to its standard output and error.
  std::string output() const;

  // Waits at most `limit` for the viewable window called exactly `name`.
  std::optional<WindowId> wait_window(const std::string& name, Millis limit);
  // The main window ("Tunewell音乐") and the lyric window ("歌词"), once viewable.
  std::optional<WindowId> wait_main_window(Millis limit = 30s);
  std::optional<WindowId> wait_lyric_window(Millis limit = 30s);

 private:
  std::filesystem::path log_;
  pid_t pid_ = -1;
  std::optional<int> status_;
  int signal_ = 0;
};

// The first report of AddressSanitizer, LeakSanitizer, UndefinedBehaviorSanitizer
// or ThreadSanitizer in a process's `output` (from its first line on); empty
// when there is none. Sanitized builds of the programs print them to stderr.
std::string sanitizer_report(const std::string& output);

}  // namespace e2e
