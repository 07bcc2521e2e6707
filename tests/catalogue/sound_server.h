#pragma once
// The test sound server (a PulseAudio null sink, from scripts/test-services.sh).
#include <cstdlib>
#include <string>

namespace catalogue_test {

// True when the sound server answers.
bool sound_server_up();
// True when some stream plays into the sound server uncorked (a running
// stream), within `wait_ms`.
bool running_stream_within(int wait_ms);

}  // namespace catalogue_test

// Skips the test when there is no sound server, or fails it under CI=true,
// where the services must be there.
#define REQUIRE_SOUND_SERVER()                                                    \
  do {                                                                            \
    if (!catalogue_test::sound_server_up()) {                                     \
      const char* ci = std::getenv("CI");                                         \
      if (ci && std::string(ci) == "true") FAIL() << "no sound server (CI=true)"; \
      GTEST_SKIP() << "no sound server: run under scripts/test-services.sh";      \
    }                                                                             \
  } while (0)
