// The media player component on real MP3 files and a server on 127.0.0.1,
// played into `fakesink sync=true`, which keeps exact time.
#include "media/media_player.h"

#include <gtest/gtest.h>

#include <optional>

#include <chrono>
#include <regex>
#include <thread>

#include "media/media_support.h"
#include "support/temp_dir.h"
#include "text/gbk.h"

namespace {

using media::MediaPlayer;
using media_test::ScopedEnv;
using namespace std::chrono_literals;

TEST(MediaPlayerTable, ExtensionAndDeviceType) {
  struct Case {
    const char* file;
    const char* extension;
    const char* device_type;
    bool video;
  };
  const Case cases[] = {
      {"/music/Song.MP3", "mp3", "MPEGvideo", false},
      {"/music/a.midi", "idi", "Sequencer", true},
      {"/music/a.mid", "mid", "Sequencer", false},
      {"/music/a.rmi", "rmi", "Sequencer", true},
      {"noext", "noe", "MPEGvideo", true},
      {"ab", "ab", "MPEGvideo", true},
      {"", "", "MPEGvideo", true},
      {"x.", "", "MPEGvideo", true},
      {"clip.AVI", "avi", "avivideo", true},
      {"take.wav", "wav", "waveaudio", false},
      {"track01.cda", "cda", "cdaudio", false},
      {"x.rm", "rm", "MPEGvideo", true},
      {"x.ra", "ra", "MPEGvideo", true},
      {"x.ram", "ram", "MPEGvideo", true},
      {"x.wma", "wma", "MPEGvideo2", true},
      {"x.asf", "asf", "MPEGvideo2", true},
      {"x.wmp", "wmp", "MPEGvideo2", true},
      {"x.flac", "lac", "MPEGvideo", true},
      {"http://127.0.0.1:1/a.mp3?k=v", "k=v", "MPEGvideo", true},
      {"http://127.0.0.1:1/stream", "eam", "MPEGvideo", true},
  };
  ScopedEnv sink("TUNEWELL_AUDIO_SINK", "fakesink");
  for (const Case& c : cases) {
    EXPECT_EQ(MediaPlayer::extension_of(c.file), c.extension) << c.file;
    EXPECT_EQ(MediaPlayer::device_type_of(c.extension), c.device_type) << c.file;
    MediaPlayer player;
    player.open(c.file);
    EXPECT_EQ(player.extension(), c.extension) << c.file;
    EXPECT_EQ(player.is_video(), c.video) << c.file;
    EXPECT_EQ(player.file(), c.file);
  }
  // Double-byte characters stay whole.
  const std::string gbk = text::utf8_to_gbk("歌.曲名字");
  EXPECT_EQ(MediaPlayer::extension_of(gbk), text::utf8_to_gbk("曲名字"));
}

TEST(MediaPlayerAlias, ANewGuidPerPlayer) {
  MediaPlayer a, b;
  EXPECT_TRUE(std::regex_match(a.alias(), std::regex("[0-9a-f]{32}"))) << a.alias();
  EXPECT_NE(a.alias(), b.alias());
}

class MediaPlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing_support::TempDir;
    song_ = media_test::make_mp3(dir_->path(), "song.mp3", 4000).string();
  }
  static void TearDownTestSuite() { delete dir_; }

  // Polls until `done` holds; a hang guard, not a timing check.
  template <typename Done>
  bool wait_for(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

  // Opens a stream as the window would. These tests run no window loop, so
  // the open completes before open_stream returns.
  bool open_stream(const std::string& url) {
    std::optional<bool> opened;
    player_.open_stream(url, [&opened](bool ok) { opened = ok; });
    EXPECT_TRUE(opened.has_value()) << "no answer from the open";
    return opened.value_or(false);
  }

  static inline testing_support::TempDir* dir_ = nullptr;
  static inline std::string song_;
  ScopedEnv sink_{"TUNEWELL_AUDIO_SINK", "fakesink sync=true"};
  MediaPlayer player_;
};

TEST_F(MediaPlayerTest, PlayPauseResumeSeekAndClose) {
  ASSERT_TRUE(player_.open(song_));
  EXPECT_EQ(player_.position_ms(), 0);
  EXPECT_EQ(player_.length_seconds(), 4);

  ASSERT_TRUE(player_.play());
  ASSERT_TRUE(wait_for([&] { return player_.position_ms() > 300; }));

  ASSERT_TRUE(player_.pause_or_resume());
  EXPECT_TRUE(player_.paused());
  const long long paused_at = player_.position_ms();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(player_.position_ms(), paused_at);

  ASSERT_TRUE(player_.pause_or_resume()) << "pausing twice resumes";
  EXPECT_FALSE(player_.paused());
  ASSERT_TRUE(wait_for([&] { return player_.position_ms() > paused_at + 200; }));

  ASSERT_TRUE(player_.pause_or_resume());
  ASSERT_TRUE(player_.play(2500)) << "play from a position ends the pause";
  EXPECT_FALSE(player_.paused());
  EXPECT_GE(player_.position_ms(), 2500);
  ASSERT_TRUE(wait_for([&] { return player_.position_ms() > 2700; }));
  ASSERT_TRUE(player_.pause_or_resume()) << "after play the next call pauses again";
  EXPECT_TRUE(player_.paused());
  const long long again = player_.position_ms();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(player_.position_ms(), again);

  ASSERT_TRUE(player_.close());
  EXPECT_EQ(player_.position_ms(), -1);
  EXPECT_EQ(player_.length_seconds(), 0);
  EXPECT_FALSE(player_.play());
  EXPECT_FALSE(player_.pause_or_resume());
  EXPECT_FALSE(player_.close());
}

TEST_F(MediaPlayerTest, LengthIsWholeSecondsRoundedDown) {
  const auto file = media_test::make_mp3(dir_->path(), "almost3.mp3", 2999);
  ASSERT_TRUE(player_.open(file.string()));
  EXPECT_EQ(player_.length_seconds(), 2);
}

TEST_F(MediaPlayerTest, AtTheEndThePositionReadsAsTheLength) {
  const auto file = media_test::make_mp3(dir_->path(), "short.mp3", 1700);
  ASSERT_TRUE(player_.open(file.string()));
  const long long length = player_.length_seconds();
  ASSERT_EQ(length, 1);
  ASSERT_TRUE(player_.play());
  // The end-of-track check compares whole seconds of position and length.
  ASSERT_TRUE(wait_for([&] { return player_.position_ms() / 1000 == length; }));
  ASSERT_TRUE(wait_for([&] { return player_.position_ms() == 1700; })) << player_.position_ms();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(player_.position_ms(), 1700);
}

TEST_F(MediaPlayerTest, FailedOpensLeaveNoDevice) {
  ASSERT_TRUE(player_.open(song_));
  ASSERT_TRUE(player_.play());
  EXPECT_FALSE(player_.open((dir_->path() / "missing.mp3").string()))
      << "a second open closes the first medium, then fails";
  EXPECT_EQ(player_.position_ms(), -1);
  EXPECT_EQ(player_.length_seconds(), 0);
  EXPECT_FALSE(player_.play());

  media_test::FileServer server;
  EXPECT_FALSE(open_stream(server.url("/missing.mp3")));
  EXPECT_EQ(player_.position_ms(), -1);
  EXPECT_EQ(player_.file(), server.url("/missing.mp3"));
}

TEST_F(MediaPlayerTest, GbkFileNames) {
  const std::filesystem::path utf8 = dir_->path() / "下载" / "陈奕迅 - 十年 (live) #2.mp3";
  std::filesystem::create_directories(utf8.parent_path());
  std::filesystem::copy_file(song_, utf8);
  ASSERT_TRUE(player_.open(text::utf8_to_gbk(utf8.string())));
  EXPECT_EQ(player_.length_seconds(), 4);
  EXPECT_TRUE(player_.play());
}

TEST_F(MediaPlayerTest, StreamsAUrlAndSeeksInIt) {
  media_test::FileServer server;
  server.add("/api/play/123", testing_support::read_file(song_), "audio/mpeg");
  ASSERT_TRUE(open_stream(server.url("/api/play/123")));
  EXPECT_TRUE(player_.is_video()) << "a URL tail is no audio extension";
  EXPECT_EQ(player_.length_seconds(), 4);
  ASSERT_TRUE(player_.play(-1, 4242)) << "the window command succeeds too";
  ASSERT_TRUE(wait_for([&] { return player_.position_ms() > 200; }));
  ASSERT_TRUE(player_.play(3000));
  EXPECT_GE(player_.position_ms(), 3000);
  EXPECT_TRUE(player_.close());
}

}  // namespace
