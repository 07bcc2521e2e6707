// Time from `open` of a local MP3 to the first position above 0 ms.
//
//   media_start_bench FILE [benchmark flags]
//       in-process runs (Google Benchmark, manual time), into the desktop's
//       sound server and into `fakesink sync=true`
//   media_start_bench --once FILE
//       one run in a fresh process, for comparison with other players started
//       the same way: prints the wall clock (ns since the epoch) when the
//       position first passed 0 ms and when it reached 100 ms
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "media/media_player.h"

namespace {

std::string g_file;

using Clock = std::chrono::steady_clock;

// Opens and plays the file, then polls every millisecond until the position
// reaches `at_least_ms`. Returns false when it does not within 10 s.
bool start_and_wait(media::MediaPlayer& player, long long at_least_ms, Clock::time_point* at) {
  if (!player.open(g_file) || !player.play()) return false;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (player.position_ms() < at_least_ms) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  *at = Clock::now();
  return true;
}

void open_to_first_position(benchmark::State& state, const char* sink) {
  if (sink)
    setenv("TUNEWELL_AUDIO_SINK", sink, 1);
  else
    unsetenv("TUNEWELL_AUDIO_SINK");
  for (auto _ : state) {
    media::MediaPlayer player;
    const auto start = Clock::now();
    Clock::time_point first;
    if (!start_and_wait(player, 1, &first)) {
      state.SkipWithError("the position never passed 0");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(first - start).count());
  }
}

long long wall_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int once(const char* file) {
  g_file = file;
  media::MediaPlayer player;
  if (!player.open(g_file) || !player.play()) return 1;
  long long first = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  for (;;) {
    const long long position = player.position_ms();
    if (position > 0 && first == 0) first = wall_ns();
    if (position >= 100) break;
    if (Clock::now() > deadline) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::printf("first_above_0_ns %lld\nreached_100_ms_ns %lld\n", first, wall_ns());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--once") == 0) return once(argv[2]);
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: %s FILE [benchmark flags] | --once FILE\n", argv[0]);
    return 2;
  }
  g_file = argv[1];
  benchmark::RegisterBenchmark("open_to_first_position/sound_server", open_to_first_position,
                               nullptr)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(15);
  benchmark::RegisterBenchmark("open_to_first_position/fakesink_sync", open_to_first_position,
                               "fakesink sync=true")
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(15);
  argv[1] = argv[0];
  int rest = argc - 1;
  benchmark::Initialize(&rest, argv + 1);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
