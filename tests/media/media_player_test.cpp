// The media player component on real MP3 files and a server on 127.0.0.1,
// played into `fakesink sync=true`, which keeps exact time. Stream opens
// answer through a window loop of the test's own, served by the test thread
// as the window's would be.
#include "media/media_player.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "media/media_support.h"
#include "platform/window_thread.h"
#include "support/temp_dir.h"
#include "text/gbk.h"

namespace {

using media::MediaPlayer;
using media_test::holds_for;
using media_test::ScopedEnv;
using media_test::wait_for;
using namespace std::chrono_literals;

// Posted calls wait here until the test thread serves them.
class QueueLoop final : public platform::WindowLoop {
 public:
  // Queues the call instead of running it, so a callback posted from a background thread waits
  // until the test thread calls serve_until. The notify wakes any serve_until that is waiting.
  void post(std::function<void()> call) override {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
    posted_.notify_all();
  }
  // Runs posted calls on this thread until `done` holds; false after `limit`.
  template <typename Done>
  bool serve_until(Done done, std::chrono::milliseconds limit = 15s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      std::unique_lock lock(mutex_);
      // Waits at most 20 ms at a time, so done() is checked again even when nothing is posted, for
      // example when another thread changes the state it reads. It returns false only once the
      // overall deadline has passed.
      if (!posted_.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + 20ms),
                              [&] { return !calls_.empty(); })) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        continue;
      }
      std::function<void()> call = std::move(calls_.front());
      calls_.pop_front();
      // The lock is released before the call runs, so the call can itself post further calls
      // without deadlocking.
      lock.unlock();
      call();
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> calls_;
};

// Each test gets its own loop and player, while the suite shares one MP3 that lasts 4000 ms.
class MediaPlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing_support::TempDir;
    song_ = media_test::make_mp3(dir_->path(), "song.mp3", 4000).string();
  }
  static void TearDownTestSuite() { delete dir_; }

  // Installed before any test code runs, so every callback the player posts lands on loop_.
  void SetUp() override { platform::set_window_loop(&loop_); }
  void TearDown() override {
    // The player is destroyed first. The loop is then served until background work is idle, so
    // calls posted by that work still run on this thread, and end_background_work comes last.
    player_.reset();
    EXPECT_TRUE(loop_.serve_until(platform::background_idle)) << "work left behind";
    platform::end_background_work();
  }

  // Opens a stream as the window would: open_stream returns at once and the
  // answer comes later, through the window loop.
  bool open_stream(const std::string& url) {
    std::optional<bool> opened;
    // The callback must not have run by the time open_stream returns, since only serving the loop
    // delivers it. value_or(false) treats a missing answer as a failed open.
    player_->open_stream(url, [&opened](bool ok) { opened = ok; });
    EXPECT_FALSE(opened.has_value()) << "the answer came before the window was served";
    EXPECT_TRUE(loop_.serve_until([&] { return opened.has_value(); })) << "no answer";
    EXPECT_FALSE(player_->opening());
    return opened.value_or(false);
  }

  static inline testing_support::TempDir* dir_ = nullptr;
  static inline std::string song_;
  // Declared before player_, so the sink variable is already set when the player is created.
  ScopedEnv sink_{"TUNEWELL_AUDIO_SINK", "fakesink sync=true"};
  QueueLoop loop_;
  // Held by pointer so a test can destroy the player partway through, and TearDown can reset it
  // before serving the loop.
  std::unique_ptr<MediaPlayer> player_ = std::make_unique<MediaPlayer>();
};

TEST_F(MediaPlayerTest, PlayPauseResumeSeekAndClose) {
  MediaPlayer& player = *player_;
  ASSERT_TRUE(player.open(song_));
  EXPECT_EQ(player.position_ms(), 0);
  // 4000 ms reads as 4 whole seconds.
  EXPECT_EQ(player.length_seconds(), 4);

  ASSERT_TRUE(player.play());
  ASSERT_TRUE(wait_for([&] { return player.position_ms() > 300; }));

  ASSERT_TRUE(player.pause_or_resume());
  EXPECT_TRUE(player.paused());
  const long long paused_at = player.position_ms();
  EXPECT_TRUE(holds_for(300ms, [&] { return player.position_ms() == paused_at; }));

  ASSERT_TRUE(player.pause_or_resume()) << "pausing twice resumes";
  EXPECT_FALSE(player.paused());
  ASSERT_TRUE(wait_for([&] { return player.position_ms() > paused_at + 200; }));

  ASSERT_TRUE(player.pause_or_resume());
  // Playing from 2500 while paused both seeks and clears the paused flag.
  ASSERT_TRUE(player.play(2500)) << "play from a position ends the pause";
  EXPECT_FALSE(player.paused());
  EXPECT_GE(player.position_ms(), 2500);
  ASSERT_TRUE(wait_for([&] { return player.position_ms() > 2700; }));
  ASSERT_TRUE(player.pause_or_resume()) << "after play the next call pauses again";
  EXPECT_TRUE(player.paused());
  const long long again = player.position_ms();
  EXPECT_TRUE(holds_for(300ms, [&] { return player.position_ms() == again; }));

  ASSERT_TRUE(player.close());
  // With nothing open, the position reads -1 and the length reads 0.
  EXPECT_EQ(player.position_ms(), -1);
  EXPECT_EQ(player.length_seconds(), 0);
  EXPECT_FALSE(player.play());
  EXPECT_FALSE(player.play(1000));
  EXPECT_FALSE(player.pause_or_resume());
  // The call failed, yet paused() changed from false to true.
  EXPECT_TRUE(player.paused()) << "the flag flips even when nothing is open";
  EXPECT_FALSE(player.close());
}

TEST_F(MediaPlayerTest, PlayFromSeeksThenPlays) {
  MediaPlayer& player = *player_;
  ASSERT_TRUE(player.open(song_));
  struct Case {
    long long from_ms;
    bool ok;
  };
  // 4000 is the very end: nothing is left to play, and that is no failure.
  const Case cases[] = {{3000, true}, {500, true}, {0, true},
                        {4000, true}, {-5, false}, {4001, false}};
  // Each case starts paused, so every play(from) is checked to clear the pause, even for -5 and
  // 4001, which lie outside 0..4000 and fail. The ±300 ms tolerance allows for the time a seek
  // takes.
  for (const Case& c : cases) {
    if (!player.paused()) player.pause_or_resume();
    EXPECT_EQ(player.play(c.from_ms), c.ok) << c.from_ms;
    EXPECT_FALSE(player.paused()) << c.from_ms;
    if (c.ok) {
      EXPECT_NEAR(static_cast<double>(player.position_ms()), static_cast<double>(c.from_ms), 300)
          << c.from_ms;
    }
  }
  ASSERT_TRUE(player.play(1000));
  EXPECT_TRUE(wait_for([&] { return player.position_ms() > 1200; })) << "it plays from there";
}

TEST_F(MediaPlayerTest, LengthIsWholeSecondsRoundedDown) {
  // 2999 ms is truncated to 2 seconds, not rounded up to 3.
  const auto file = media_test::make_mp3(dir_->path(), "almost3.mp3", 2999);
  ASSERT_TRUE(player_->open(file.string()));
  EXPECT_EQ(player_->length_seconds(), 2);
}

TEST_F(MediaPlayerTest, AtTheEndThePositionReadsAsTheLength) {
  MediaPlayer& player = *player_;
  const auto file = media_test::make_mp3(dir_->path(), "short.mp3", 1700);
  ASSERT_TRUE(player.open(file.string()));
  // 1700 ms gives a length of 1. The first wait ends once the position reaches 1000; the second
  // requires it to settle at exactly 1700 and stay there.
  const long long length = player.length_seconds();
  ASSERT_EQ(length, 1);
  ASSERT_TRUE(player.play());
  // The end-of-track check compares whole seconds of position and length.
  ASSERT_TRUE(wait_for([&] { return player.position_ms() / 1000 == length; }));
  ASSERT_TRUE(wait_for([&] { return player.position_ms() == 1700; })) << player.position_ms();
  EXPECT_TRUE(holds_for(200ms, [&] { return player.position_ms() == 1700; }));
}

TEST_F(MediaPlayerTest, FailedOpensLeaveNothingOpen) {
  MediaPlayer& player = *player_;
  struct Case {
    const char* what;
    std::string file;
  };
  const Case cases[] = {
      {"a missing file", (dir_->path() / "missing.mp3").string()},
      {"no name", ""},
      {"a stream, which only open_stream opens", "http://127.0.0.1:1/a.mp3"},
  };
  for (const Case& c : cases) {
    // Each case first opens and plays the good song, so the failing open has to close a medium
    // that is playing.
    ASSERT_TRUE(player.open(song_));
    ASSERT_TRUE(player.play());
    EXPECT_FALSE(player.open(c.file)) << c.what << ": the first stream closes, then the open fails";
    EXPECT_EQ(player.file(), c.file) << c.what << ": the file is recorded all the same";
    EXPECT_EQ(player.position_ms(), -1) << c.what;
    EXPECT_EQ(player.length_seconds(), 0) << c.what;
    EXPECT_FALSE(player.play()) << c.what;
  }

  // The server is given no paths, so every URL on it fails.
  media_test::FileServer server;
  ASSERT_TRUE(player.open(song_));
  EXPECT_FALSE(open_stream(server.url("/missing.mp3")));
  EXPECT_EQ(player.position_ms(), -1);
  EXPECT_EQ(player.file(), server.url("/missing.mp3"));

  // A file given to open_stream: nothing to wait for, yet the answer comes later.
  EXPECT_FALSE(open_stream(song_));
  EXPECT_EQ(player.position_ms(), -1);
}

TEST_F(MediaPlayerTest, GbkFileNames) {
  const std::filesystem::path utf8 = dir_->path() / "下载" / "陈奕迅 - 十年 (live) #2.mp3";
  std::filesystem::create_directories(utf8.parent_path());
  std::filesystem::copy_file(song_, utf8);
  // Both the directory and the file name are non-ASCII, and the whole path is converted to GBK
  // before the open.
  ASSERT_TRUE(player_->open(text::utf8_to_gbk(utf8.string())));
  EXPECT_EQ(player_->length_seconds(), 4);
  EXPECT_TRUE(player_->play());
}

TEST_F(MediaPlayerTest, StreamsAUrlAndSeeksInIt) {
  MediaPlayer& player = *player_;
  media_test::FileServer server;
  server.add("/api/play/123", testing_support::read_file(song_), "audio/mpeg");
  // The URL has no .mp3 suffix; the stream opens from content served as audio/mpeg.
  ASSERT_TRUE(open_stream(server.url("/api/play/123")));
  EXPECT_EQ(player.file(), server.url("/api/play/123"));
  EXPECT_EQ(player.length_seconds(), 4);
  ASSERT_TRUE(player.play());
  ASSERT_TRUE(wait_for([&] { return player.position_ms() > 200; }));
  ASSERT_TRUE(player.play(3000));
  EXPECT_GE(player.position_ms(), 3000);
  EXPECT_TRUE(player.close());
}

// The last open wins: a stream still on its way is cancelled by whatever
// comes after it, and its answer never runs.
TEST_F(MediaPlayerTest, AWaitingStreamIsCancelledByWhatComesAfter) {
  // The silent server accepts connections but never answers, so an open to it waits until it is
  // cancelled or times out.
  media_test::SilentServer silent;
  const std::string url = "http://127.0.0.1:" + std::to_string(silent.port()) + "/song.mp3";
  struct Case {
    const char* what;
    std::function<void(std::unique_ptr<MediaPlayer>&)> after;
    long long position_ms;  // afterwards, when the player is still there
  };
  const Case cases[] = {
      {"a file opened", [this](auto& player) { EXPECT_TRUE(player->open(song_)); }, 0},
      {"a close", [](auto& player) { EXPECT_FALSE(player->close()); }, -1},
      {"the player going", [](auto& player) { player.reset(); }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The "player going" case leaves player_ null, so any later round first needs a fresh player.
    if (!player_) player_ = std::make_unique<MediaPlayer>();
    bool answered = false;
    // Counts connections before the open, so the wait below can confirm this open's request
    // reached the server before the action that cancels it runs.
    const int asked = silent.connections();
    player_->open_stream(url, [&answered](bool) { answered = true; });
    EXPECT_TRUE(player_->opening());
    ASSERT_TRUE(wait_for([&] { return silent.connections() > asked; })) << "it never asked";
    // Runs while the stream is still waiting on the server.
    c.after(player_);
    if (player_) {
      EXPECT_FALSE(player_->opening());
    }
    // The stream's own time-out is 15 s: only the cancel ends its wait sooner.
    EXPECT_TRUE(loop_.serve_until(platform::background_idle, 5s)) << "the wait went on";
    // The cancelled open's callback never runs, even after the loop has been served.
    EXPECT_FALSE(answered);
    if (player_) {
      EXPECT_EQ(player_->position_ms(), c.position_ms);
    }
  }
}

}  // namespace
