/*
 * Starts a helper program by its path with the test's environment; on destruction it sends SIGTERM
 * and reaps it. lines_of reads a helper's log.
 */
#include "helper_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>

extern char** environ;

namespace e2e {

HelperProcess::HelperProcess(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  // An empty argv or a failed spawn leaves pid_ at -1, so started() is false and the destructor
  // does nothing.
  if (argv.empty() || posix_spawn(&pid_, args[0], nullptr, nullptr, args.data(), environ) != 0)
    pid_ = -1;
}

HelperProcess::~HelperProcess() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

std::vector<std::string> lines_of(const std::filesystem::path& path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

}  // namespace e2e
