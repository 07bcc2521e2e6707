/*
 * Asks pactl whether the test sound server answers and whether any stream into it runs uncorked.
 * It polls until a deadline while the program's events keep being served.
 */
#include "sound_server.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "shell/application.h"
#include "support/app_environment.h"

namespace catalogue_test {
namespace {

// Returns the command's whole standard output, read in 4096-byte chunks, or an empty string when
// popen fails.
std::string run(const char* command) {
  std::string out;
  if (FILE* p = popen(command, "r")) {
    std::array<char, 4096> buffer{};
    std::size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), p)) > 0) out.append(buffer.data(), n);
    pclose(p);
  }
  return out;
}

}  // namespace

bool sound_server_up() {
  return std::system("pactl info >/dev/null 2>&1") == 0;
}

// The do-while checks at least once, even when wait_ms is zero or negative.
bool running_stream_within(int wait_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  do {
    // Events keep flowing meanwhile, as the program's own loop would let them.
    testing_support::process_events(100);
    // LC_ALL=C keeps pactl's field names unlocalised, so the "Corked: no" match holds under any
    // locale.
    if (run("LC_ALL=C pactl list sink-inputs 2>/dev/null").find("Corked: no") != std::string::npos)
      return true;
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

}  // namespace catalogue_test
