// Playback into the test sound server's null sink, and the system volume
// against that server, read back with pactl.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <regex>
#include <thread>

#include "media/media_engine.h"
#include "media/media_player.h"
#include "media/media_support.h"
#include "media/system_volume.h"
#include "support/temp_dir.h"

namespace {

using media::StereoVolume;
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

long long server_units(long long value) {
  return std::llround(value * 65536.0 / 65535.0);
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

class SystemVolumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_SOUND_SERVER();
    sink_ = default_sink();
    ASSERT_FALSE(sink_.empty());
  }
  void TearDown() override {
    if (!sink_.empty()) pactl({"set-sink-volume", sink_, "100%"});
  }
  std::string sink_;
};

TEST_F(SystemVolumeTest, SetsAndReadsTheDefaultSinkVolume) {
  media::SystemVolume volume;
  ASSERT_TRUE(volume.find_speakers());
  EXPECT_EQ(volume.volume_min(), 0);
  EXPECT_EQ(volume.volume_max(), 65535);
  struct Case {
    long long left, right, left_units, right_units;
  };
  const Case cases[] = {
      {65535, 65535, 65536, 65536}, {32768, 16384, server_units(32768), server_units(16384)},
      {0, 65535, 0, 65536},         {5, 0, server_units(5), 0},
      {70000, -3, 65536, 0},  // clamped to the range
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(volume.set_volume(c.left, c.right)) << c.left << "," << c.right;
    EXPECT_EQ(sink_volume(sink_), (std::vector<long long>{c.left_units, c.right_units}))
        << c.left << "," << c.right;
    const StereoVolume clamped{std::clamp(c.left, 0LL, 65535LL), std::clamp(c.right, 0LL, 65535LL)};
    EXPECT_EQ(volume.volume(), clamped) << c.left << "," << c.right;
  }
  // Set from outside, read here.
  ASSERT_EQ(pactl({"set-sink-volume", sink_, "16384", "49152"}), 0);
  EXPECT_EQ(volume.volume(), (StereoVolume{16384, 49151}));
}

TEST_F(SystemVolumeTest, NoSpeakersNoVolume) {
  pactl({"set-sink-volume", sink_, "40%"});
  const auto before = sink_volume(sink_);
  media::SystemVolume volume;
  EXPECT_FALSE(volume.set_volume(65535, 65535)) << "the speakers were never looked for";
  EXPECT_EQ(volume.volume(), std::nullopt);
  EXPECT_EQ(volume.volume_min(), 0);
  EXPECT_EQ(volume.volume_max(), 0);
  EXPECT_EQ(sink_volume(sink_), before);
}

TEST(SystemVolumeServers, SurroundSinkOfAPrivateServerAndAChangedDefault) {
  media_test::PrivateSoundServer server(
      {"module-null-sink sink_name=surround channels=6 "
       "channel_map=front-left,front-right,front-center,lfe,rear-left,rear-right"});
  ScopedEnv address("PULSE_SERVER", server.address());
  media::SystemVolume volume;
  ASSERT_TRUE(volume.find_speakers());
  ASSERT_TRUE(volume.set_volume(65535, 0));
  // The two values go to the first two channels; the others follow their side,
  // and the centre and bass take the mean.
  const long long mean = server_units(32767);
  EXPECT_EQ(sink_volume("surround"), (std::vector<long long>{65536, 0, mean, mean, 65536, 0}));
  EXPECT_EQ(volume.volume(), (StereoVolume{65535, 0}));

  // The speakers follow the server's default as it changes.
  ASSERT_EQ(pactl({"load-module", "module-null-sink", "sink_name=stereo"}), 0);
  ASSERT_EQ(pactl({"set-default-sink", "stereo"}), 0);
  ASSERT_TRUE(volume.set_volume(0, 65535));
  EXPECT_EQ(sink_volume("stereo"), (std::vector<long long>{0, 65536}));
  EXPECT_EQ(sink_volume("surround"), (std::vector<long long>{65536, 0, mean, mean, 65536, 0}));

  ASSERT_EQ(pactl({"load-module", "module-null-sink", "sink_name=mono", "channels=1"}), 0);
  ASSERT_EQ(pactl({"set-default-sink", "mono"}), 0);
  ASSERT_TRUE(volume.set_volume(16384, 65535));
  EXPECT_EQ(sink_volume("mono"), (std::vector<long long>{server_units(16384)}));
  EXPECT_EQ(volume.volume(), (StereoVolume{16384, 16384})) << "one channel reads as both sides";
}

TEST(SystemVolumeServers, NoServerOrNoSinkMeansNoSpeakers) {
  testing_support::TempDir dir;
  // A server that takes the connection and never answers: the time-out ends it.
  const std::string hung = (dir.path() / "hung").string();
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  hung.copy(addr.sun_path, sizeof addr.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(fd, 8), 0);
  media_test::PrivateSoundServer sinkless({});

  const std::pair<const char*, std::string> servers[] = {
      {"missing", "unix:" + (dir.path() / "nothing-here").string()},
      {"hung", "unix:" + hung},
      {"without a sink", sinkless.address()},
  };
  for (const auto& [what, address] : servers) {
    ScopedEnv server("PULSE_SERVER", address);
    media::SystemVolume volume;
    EXPECT_FALSE(volume.find_speakers()) << what;
    EXPECT_EQ(volume.volume_max(), 0) << what;
    EXPECT_FALSE(volume.set_volume(1000, 1000)) << what;
    EXPECT_EQ(volume.volume(), std::nullopt) << what;
  }
  close(fd);
}

}  // namespace
