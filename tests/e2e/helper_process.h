#pragma once
// A helper program a test starts beside the player (a stand-in for a desktop
// service), ended with the test, and the lines of the log it writes.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

class HelperProcess {
 public:
  // Runs `argv` (argv[0] a path) with the test's environment.
  explicit HelperProcess(std::vector<std::string> argv);
  // SIGTERM, then waits for it.
  ~HelperProcess();
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// The lines of the text file at `path` (none when it is missing).
std::vector<std::string> lines_of(const std::filesystem::path& path);

}  // namespace e2e
