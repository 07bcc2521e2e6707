#pragma once
// Shared by the packaging tests: outside tools that may be missing, and
// commands run with an environment of their own.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "desktop.h"

namespace package_test {

using e2e::run_command;
using e2e::shell_word;

// Whether `tool` can be run. Without it a test is skipped, except under
// CI=true, where scripts/install-deps has installed it and its absence fails.
bool have_tool(const std::string& tool);

// `command` run with exactly the variables `env` ("NAME=value"; PATH is added),
// standard error joined to standard output; the exit status and the output.
int run_with_env(const std::vector<std::string>& env, const std::string& command,
                 std::string& output);

// Width and height from a PNG's header chunk; {0, 0} when it is not a PNG.
std::pair<int, int> png_size(const std::string& bytes);

// The installed or built `tunewell --help`'s settings file, from its "Settings:" line.
std::filesystem::path settings_file_in_help(const std::string& help);

}  // namespace package_test

// Skips (or, under CI, fails) the current test when `tool` is missing.
#define REQUIRE_TOOL(tool)                                                              \
  do {                                                                                  \
    if (!package_test::have_tool(tool)) {                                               \
      if (e2e::in_ci()) FAIL() << (tool) << " is missing (scripts/install-deps)";       \
      GTEST_SKIP() << (tool) << " is not installed (scripts/install-deps installs it)"; \
    }                                                                                   \
  } while (false)
