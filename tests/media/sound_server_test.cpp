// Playback into the test sound server's null sink, and the stream's own
// volume, read back with pactl.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <regex>
#include <thread>

#include "media/media_engine.h"
#include "media/media_player.h"
#include "media/media_support.h"
#include "support/temp_dir.h"

namespace {

using media_test::pactl;
using media_test::ScopedEnv;
using media_test::wait_for;
using namespace std::chrono_literals;

std::string default_sink() {
  std::string out;
  pactl({"get-default-sink"}, &out);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// The raw volume of each channel of `sink`, in the server's units (65536 = 100 %).
std::vector<long long> sink_volume(const std::string& sink) {
  std::string out;
  pactl({"get-sink-volume", sink}, &out);
  std::vector<long long> values;
  const std::regex channel(R"([a-z-]+: (\d+) /)");
  for (std::sregex_iterator it(out.begin(), out.end(), channel), end; it != end; ++it)
    values.push_back(std::stoll((*it)[1]));
  return values;
}

// What pactl says of each sink input of this process.
std::vector<std::string> streams_of_this_process() {
  std::string out;
  pactl({"list", "sink-inputs"}, &out);
  const std::string pid = "application.process.id = \"" + std::to_string(getpid()) + "\"";
  std::vector<std::string> blocks;
  std::size_t at = 0;
  while ((at = out.find("Sink Input #", at)) != std::string::npos) {
    const std::size_t next = out.find("Sink Input #", at + 1);
    std::string block = out.substr(at, next == std::string::npos ? next : next - at);
    if (block.find(pid) != std::string::npos) blocks.push_back(std::move(block));
    at = next;
  }
  return blocks;
}

// Sink inputs of this process that are playing (not corked).
int running_streams_of_this_process() {
  int running = 0;
  for (const std::string& block : streams_of_this_process())
    if (block.find("Corked: no") != std::string::npos) ++running;
  return running;
}

// The raw volume of each channel of this process's only stream; empty when
// it has none, or more than one.
std::vector<long long> stream_volume() {
  const std::vector<std::string> blocks = streams_of_this_process();
  if (blocks.size() != 1) return {};
  const std::size_t line = blocks[0].find("\tVolume:");
  if (line == std::string::npos) return {};
  const std::string volume = blocks[0].substr(line, blocks[0].find('\n', line) - line);
  std::vector<long long> values;
  const std::regex channel(R"([a-z-]+: (\d+) /)");
  for (std::sregex_iterator it(volume.begin(), volume.end(), channel), end; it != end; ++it)
    values.push_back(std::stoll((*it)[1]));
  return values;
}

TEST(Playback, AudioFlowsIntoTheSoundServer) {
  REQUIRE_SOUND_SERVER();
  ScopedEnv sink("TUNEWELL_AUDIO_SINK", std::nullopt);
  testing_support::TempDir dir;
  const auto song = media_test::make_mp3(dir.path(), "song.mp3", 6000);
  {
    media::MediaPlayer player;
    ASSERT_TRUE(player.open(song.string()));
    ASSERT_TRUE(player.play());
    EXPECT_TRUE(wait_for([] { return running_streams_of_this_process() == 1; }))
        << "the server shows no running stream of ours";
    std::string sinks;
    pactl({"list", "sinks", "short"}, &sinks);
    EXPECT_TRUE(std::regex_search(sinks, std::regex(default_sink() + R"(\t.*RUNNING)"))) << sinks;
    EXPECT_TRUE(wait_for([&] { return player.position_ms() > 0; }));
  }
  EXPECT_TRUE(wait_for([] { return running_streams_of_this_process() == 0; }))
      << "the player closes its stream when it goes";
}

// The engine's volume is its stream's, as the sound server shows it; the
// speakers' volume stays as it was.
TEST(Playback, TheStreamVolumeIsTheStreamsOwn) {
  REQUIRE_SOUND_SERVER();
  ScopedEnv sink("TUNEWELL_AUDIO_SINK", std::nullopt);
  testing_support::TempDir dir;
  const auto song = media_test::make_mp3(dir.path(), "song.mp3", 6000);
  const std::vector<long long> speakers = sink_volume(default_sink());
  const auto engine = media::make_gstreamer_engine();
  ASSERT_TRUE(engine->open(song.string()));
  ASSERT_TRUE(engine->play());
  ASSERT_TRUE(wait_for([] { return running_streams_of_this_process() == 1; }));
  EXPECT_TRUE(wait_for([] {
    return stream_volume() == std::vector<long long>{65536, 65536};
  })) << "a stream starts at full volume";

  ASSERT_TRUE(engine->set_volume(0.5));
  EXPECT_TRUE(wait_for([] {
    const std::vector<long long> v = stream_volume();
    return v.size() == 2 && v[0] == v[1] && v[0] > 0 && v[0] < 65536;
  })) << "the server's stream is quieter";
  ASSERT_TRUE(engine->volume().has_value());
  EXPECT_NEAR(*engine->volume(), 0.5, 0.01);

  ASSERT_TRUE(engine->set_volume(0.0));
  EXPECT_TRUE(wait_for([] { return stream_volume() == std::vector<long long>{0, 0}; }));
  ASSERT_TRUE(engine->set_volume(1.0));
  EXPECT_TRUE(wait_for([] { return stream_volume() == std::vector<long long>{65536, 65536}; }));
  EXPECT_EQ(sink_volume(default_sink()), speakers) << "the speakers' volume is not the stream's";
}

}  // namespace
