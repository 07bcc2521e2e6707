/*
 * Launches the player under test with its home and service bases in the environment, stdout and
 * stderr in one log file in that home, and stdin from /dev/null. running() reaps the child without
 * blocking and keeps its exit status or signal, and wait_exit and wait_window poll on it. The
 * destructor ends a player still running, with SIGTERM and then SIGKILL, and fails the test when
 * the log holds a sanitizer report.
 */
#include "player_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace e2e {
namespace fs = std::filesystem;

PlayerProcess::PlayerProcess(const fs::path& home, const std::string& base,
                             const std::vector<std::string>& args)
    : log_(home / "player.log") {
  fs::create_directories(home);
  // A second start in the same home, as in a restart, writes player-2.log, then player-3.log, so
  // the earlier run's output stays readable.
  for (int n = 2; fs::exists(log_); ++n) log_ = home / ("player-" + std::to_string(n) + ".log");
  const std::vector<std::string> ours = {
      "TUNEWELL_HOME=" + home.string(),
      "TUNEWELL_CATALOGUE_BASE=" + base,
      "TUNEWELL_KUWO_WEB_BASE=" + base,
      "TUNEWELL_KUWO_MOBILE_BASE=" + base,
      "LANG=C.UTF-8",
  };
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    // An inherited variable named like one of ours is dropped, so the copy appended below is the
    // only one.
    for (const std::string& mine : ours)
      replaced |= mine.compare(0, name.size() + 1, name + "=") == 0;
    // The player follows proxy settings for every request; the service is local.
    if (name.find("proxy") != std::string::npos || name.find("PROXY") != std::string::npos)
      replaced = true;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), ours.begin(), ours.end());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // TUNEWELL_E2E_PLAYER runs the tests against another copy, e.g. an installed one.
  const char* other = std::getenv("TUNEWELL_E2E_PLAYER");
  std::string program = other && *other ? other : TUNEWELL_BIN;
  std::vector<std::string> words = args;
  std::vector<char*> argv = {program.data()};
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Opening the log on fd 1 and then duplicating it onto fd 2 sends both streams into one file.
  posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

PlayerProcess::~PlayerProcess() {
  if (running()) {
    kill(pid_, SIGTERM);
    // A player that outlasts SIGTERM by five seconds is killed and reaped with a blocking waitpid.
    if (!wait_exit(5s) && running()) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  // Most tests never look at how a player ended: a sanitizer's report in
  // its output fails the test here, for every player a test starts.
  if (!started()) return;
  const std::string report = sanitizer_report(output());
  if (!report.empty()) ADD_FAILURE() << "tunewell (pid " << pid_ << ") reported:\n" << report;
}

bool PlayerProcess::running() {
  // Once an exit status or signal is stored the child is already reaped, so it is not polled
  // again.
  if (pid_ <= 0 || status_ || signal_) return false;
  int status = 0;
  // WNOHANG gives 0 while the child runs; anything but its pid counts as still running.
  if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
  if (WIFEXITED(status)) status_ = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) signal_ = WTERMSIG(status);
  return false;
}

std::optional<int> PlayerProcess::wait_exit(Millis limit) {
  // Only a normal exit yields a value: a player ended by a signal, or still running at the limit,
  // gives an empty result.
  poll_until([this] { return !running(); }, limit);
  return status_;
}

std::string PlayerProcess::output() const {
  return testing_support::read_file(log_);
}

std::optional<WindowId> PlayerProcess::wait_window(const std::string& name, Millis limit) {
  std::optional<WindowId> found;
  poll_until(
      [&] {
        // A player that has ended stops the poll at once, leaving found empty.
        if (!running()) return true;
        const auto ids = find_windows(pid_, "^" + name + "$");
        if (!ids.empty()) found = ids.front();
        return found.has_value();
      },
      limit, 100ms);
  return found;
}

std::optional<WindowId> PlayerProcess::wait_main_window(Millis limit) {
  return wait_window("Tunewell音乐", limit);
}

std::optional<WindowId> PlayerProcess::wait_lyric_window(Millis limit) {
  return wait_window("歌词", limit);
}

std::string sanitizer_report(const std::string& output) {
  static const char* const kStarts[] = {
      "ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "WARNING: ThreadSanitizer",
      "ERROR: ThreadSanitizer",  "runtime error: ",      "ERROR: UndefinedBehaviorSanitizer",
  };
  std::size_t first = std::string::npos;
  // npos is the largest size_t, so openings absent from the output never lower first.
  for (const char* start : kStarts) first = std::min(first, output.find(start));
  if (first == std::string::npos) return {};
  // The report starts at the beginning of the line holding its earliest opening.
  const std::size_t line = output.rfind('\n', first);
  // Enough for the stacks that matter; a leak report can run to megabytes.
  constexpr std::size_t kShown = 20000;
  return output.substr(line == std::string::npos ? 0 : line + 1, kShown);
}

}  // namespace e2e
