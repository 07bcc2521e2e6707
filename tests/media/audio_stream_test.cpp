// The GStreamer audio stream and the engine over it, on real MP3 files played
// into `fakesink sync=true`, which keeps exact time; URLs come from servers on
// 127.0.0.1.
#include "platform/audio_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "media/media_engine.h"
#include "media/media_support.h"
#include "support/temp_dir.h"
#include "text/gbk.h"

namespace {

using media_test::holds_for;
using media_test::ScopedEnv;
using media_test::wait_for;
using platform::AudioStream;
using namespace std::chrono_literals;

// Makes one 3000 ms MP3 per suite in a temporary directory, shared by every test. Each test gets a
// fresh AudioStream and the sink variable set to a synchronised fake sink. sink_ is declared
// before stream_, so the variable is already set when stream_ is built and still set while it is
// destroyed.
class AudioStreamTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing_support::TempDir;
    song_ = media_test::make_mp3(dir_->path(), "song.mp3", 3000).string();
  }
  // dir_ is a raw pointer created in SetUpTestSuite, and it is deleted only here.
  static void TearDownTestSuite() { delete dir_; }

  // Gives -1 when the stream reports no position, so checks such as position() > 200 just fail
  // instead of reading an empty optional.
  long long position() { return stream_.position_ms().value_or(-1); }

  static inline testing_support::TempDir* dir_ = nullptr;
  static inline std::string song_;
  ScopedEnv sink_{"TUNEWELL_AUDIO_SINK", "fakesink sync=true"};
  AudioStream stream_;
};

// Both a fresh stream and one that was opened and closed refuse every call, and closing again
// returns false.
TEST_F(AudioStreamTest, EveryCallFailsWhileNothingIsOpen) {
  for (const bool opened_before : {false, true}) {
    if (opened_before) {
      ASSERT_TRUE(stream_.open(song_));
      ASSERT_TRUE(stream_.close());
    }
    SCOPED_TRACE(opened_before ? "after a close" : "never opened");
    EXPECT_FALSE(stream_.is_open());
    EXPECT_FALSE(stream_.play());
    EXPECT_FALSE(stream_.pause());
    EXPECT_FALSE(stream_.seek(0));
    EXPECT_EQ(stream_.position_ms(), std::nullopt);
    EXPECT_EQ(stream_.length_ms(), std::nullopt);
    EXPECT_FALSE(stream_.set_volume(0.5));
    EXPECT_EQ(stream_.volume(), std::nullopt);
    EXPECT_FALSE(stream_.close());
  }
}

// An open leaves the stream paused at 0 with its length known at once. A second open while one is
// open fails and does not disturb the first.
TEST_F(AudioStreamTest, OpensPausedAtTheStartOneStreamAtATime) {
  ASSERT_TRUE(stream_.open(song_));
  EXPECT_EQ(stream_.position_ms(), 0);
  EXPECT_EQ(stream_.length_ms(), 3000);
  EXPECT_TRUE(holds_for(300ms, [&] { return position() == 0; })) << "an open does not play";
  EXPECT_FALSE(stream_.open(song_)) << "a stream is open already";
  EXPECT_TRUE(stream_.play()) << "the first stream is still there";
}

TEST_F(AudioStreamTest, PlaysPausesAndPlaysOn) {
  ASSERT_TRUE(stream_.open(song_));
  ASSERT_TRUE(stream_.play());
  ASSERT_TRUE(wait_for([&] { return position() > 200; }));

  ASSERT_TRUE(stream_.pause());
  // The position read right after the pause must stay exactly the same for 300 ms.
  const long long paused = position();
  EXPECT_LT(paused, 3000);
  EXPECT_TRUE(holds_for(300ms, [&] { return position() == paused; }))
      << "a paused stream stands still";

  ASSERT_TRUE(stream_.play());
  EXPECT_TRUE(wait_for([&] { return position() > paused + 200; }));
}

TEST_F(AudioStreamTest, SeekLandsWhereAsked) {
  ASSERT_TRUE(stream_.open(song_));
  // Paused, a seek moves the position and it stays there.
  for (const long long target : {1500LL, 0LL, 2999LL, 750LL, 3000LL, 10LL}) {
    ASSERT_TRUE(stream_.seek(target)) << target;
    EXPECT_NEAR(static_cast<double>(position()), static_cast<double>(target), 30) << target;
  }
  // Out of range: refused, and the position stays.
  for (const long long target : {-1LL, -5000LL, 3001LL, 60000LL}) {
    EXPECT_FALSE(stream_.seek(target)) << target;
    // The last accepted target was 10, so refused seeks must leave the position near 10.
    EXPECT_NEAR(static_cast<double>(position()), 10, 30) << target;
  }
  // Playing, it plays on from there.
  ASSERT_TRUE(stream_.play());
  ASSERT_TRUE(stream_.seek(2000));
  const long long after = position();
  // After a seek during playback, the position is at least 1970, which is 2000 less the 30 ms
  // tolerance, and has not run on past 2500.
  EXPECT_GE(after, 1970);
  EXPECT_LT(after, 2500);
  EXPECT_TRUE(wait_for([&] { return position() > 2200; })) << "it plays on after the seek";
}

// Once playback ends, the position rests on the length; calling play there succeeds but does not
// move it.
TEST_F(AudioStreamTest, AtTheEndThePositionIsTheLength) {
  ASSERT_TRUE(stream_.open(song_));
  const std::optional<long long> length = stream_.length_ms();
  ASSERT_EQ(length, 3000);
  ASSERT_TRUE(stream_.seek(2500));
  ASSERT_TRUE(stream_.play());
  ASSERT_TRUE(wait_for([&] { return stream_.position_ms() == length; }));
  EXPECT_TRUE(holds_for(200ms, [&] { return stream_.position_ms() == length; }))
      << "the end stays the end";

  // Playing on from the end plays nothing; a seek starts it again.
  EXPECT_TRUE(stream_.play());
  EXPECT_EQ(stream_.position_ms(), length);
  ASSERT_TRUE(stream_.seek(1000));
  EXPECT_TRUE(stream_.play());
  EXPECT_LT(position(), 2000);
  EXPECT_TRUE(wait_for([&] { return position() > 1200; })) << "it plays again";
}

// A VBR file without a length header, quiet first and loud after: the length
// estimated from its quiet start is not the one learnt later.
TEST_F(AudioStreamTest, AtTheEndThePositionIsTheLengthLastAnswered) {
  const auto path = [&](const char* name) { return (dir_->path() / name).string(); };
  // External commands build a near-silent half and a loud white-noise half of 1.5 s each, join
  // them, and encode the result as variable-bitrate MP3. Each command must exit 0.
  ASSERT_EQ(media_test::run({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", path("quiet.wav"),
                             "synth", "1.5", "sine", "440", "vol", "0.001"}),
            0);
  ASSERT_EQ(media_test::run({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", path("loud.wav"),
                             "synth", "1.5", "whitenoise", "vol", "0.5"}),
            0);
  ASSERT_EQ(media_test::run({"sox", path("quiet.wav"), path("loud.wav"), path("both.wav")}), 0);
  ASSERT_EQ(media_test::run(
                {"lame", "--quiet", "-V", "0", "-t", path("both.wav"), path("estimated.mp3")}),
            0);
  ASSERT_TRUE(stream_.open(path("estimated.mp3")));
  ASSERT_TRUE(stream_.play());
  // The length is learnt once a little has played, then corrected as the loud part comes.
  std::optional<long long> answered;
  // answered is set inside the lambda, so it keeps the first positive length reported during
  // playback.
  ASSERT_TRUE(wait_for([&] { return (answered = stream_.length_ms()).value_or(0) > 0; }));
  // Playing, the position may pass the estimate; once ended it rests on it.
  ASSERT_TRUE(wait_for([&] {
    return holds_for(150ms, [&] { return stream_.position_ms() == answered; });
  })) << "the end is the length answered, "
      << *answered << ", not " << position();
  EXPECT_EQ(stream_.length_ms(), answered);
}

TEST_F(AudioStreamTest, OpenFailsAndLeavesNothingOpen) {
  const std::filesystem::path text = dir_->path() / "notes.mp3";
  // A text file named like an MP3 must be refused as not audio.
  testing_support::write_file(text, std::string(20000, 'x'));
  struct Case {
    const char* what;
    std::string location;
  };
  const Case cases[] = {
      {"missing file", (dir_->path() / "missing.mp3").string()},
      {"not audio", text.string()},
      {"empty location", ""},
      {"unplayable scheme", "ftp://127.0.0.1/song.mp3"},
      {"a NUL in the name", song_ + std::string(1, '\0') + "x"},
  };
  // A name with an embedded NUL must be refused, not opened as the song path that comes before the
  // NUL.
  for (const Case& c : cases) {
    EXPECT_FALSE(stream_.open(c.location)) << c.what;
    EXPECT_FALSE(stream_.is_open()) << c.what;
    EXPECT_FALSE(stream_.play()) << c.what;
  }
}

TEST_F(AudioStreamTest, GbkPathsWithAwkwardCharacters) {
  const std::string utf8_name = "周杰伦 - 晴天 #1 100%.mp3";
  std::filesystem::copy_file(song_, dir_->path() / utf8_name,
                             std::filesystem::copy_options::overwrite_existing);
  // The name mixes Chinese characters with a space, '#' and '%', and the ASSERT_NE confirms that
  // conversion really changed the bytes before open is tried.
  const std::string gbk_path = text::utf8_to_gbk((dir_->path() / utf8_name).string());
  ASSERT_NE(gbk_path, (dir_->path() / utf8_name).string()) << "the test needs a GBK path";
  ASSERT_TRUE(stream_.open(gbk_path));
  EXPECT_EQ(stream_.length_ms(), 3000);
}

TEST_F(AudioStreamTest, AnUnknownSinkFailsTheOpen) {
  // This local ScopedEnv overrides the fixture's sink for this test only.
  ScopedEnv sink("TUNEWELL_AUDIO_SINK", "no_such_sink_element");
  EXPECT_FALSE(stream_.open(song_));
  EXPECT_FALSE(stream_.is_open());
}

// Volume belongs to the open stream. It starts at 1.0; values above 1 are clamped to 1 and values
// below 0 to 0. NaN is refused and leaves the previous value, 0.0 from the -0.3 case. Reopening
// resets the volume to 1.0.
TEST_F(AudioStreamTest, TheStreamsOwnVolume) {
  ASSERT_TRUE(stream_.open(song_));
  EXPECT_EQ(stream_.volume(), 1.0) << "a stream starts at full volume";
  struct Case {
    double set;
    bool ok;
    double read;
  };
  const Case cases[] = {
      {0.5, true, 0.5},  {0.0, true, 0.0},  {0.25, true, 0.25}, {1.7, true, 1.0},  // clamped
      {-0.3, true, 0.0}, {NAN, false, 0.0},  // refused: the volume stays
      {1.0, true, 1.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stream_.set_volume(c.set), c.ok) << c.set;
    ASSERT_TRUE(stream_.volume().has_value());
    EXPECT_NEAR(*stream_.volume(), c.read, 1e-9) << c.set;
  }
  ASSERT_TRUE(stream_.set_volume(0.3));
  ASSERT_TRUE(stream_.play());
  EXPECT_TRUE(wait_for([&] { return position() > 100; })) << "it plays at any volume";
  ASSERT_TRUE(stream_.close());
  ASSERT_TRUE(stream_.open(song_));
  EXPECT_EQ(stream_.volume(), 1.0) << "the volume belongs to the stream, not the player";
}

TEST_F(AudioStreamTest, StreamsOverHttpWithSeekingAndFailsOn404) {
  media_test::FileServer server;
  server.add("/track.mp3", testing_support::read_file(song_), "audio/mpeg");
  ASSERT_TRUE(stream_.open(server.url("/track.mp3")));
  EXPECT_EQ(stream_.length_ms(), 3000);
  // The seek goes through as a ranged request to the test server, so this checks that ranges are
  // served and used.
  ASSERT_TRUE(stream_.seek(2000)) << "seeking needs byte ranges";
  ASSERT_TRUE(stream_.play());
  EXPECT_GE(position(), 1970);
  EXPECT_TRUE(wait_for([&] { return position() > 2100; }));
  ASSERT_TRUE(stream_.close());

  // A path the server does not have, which gets a 404, fails the open.
  EXPECT_FALSE(stream_.open(server.url("/gone.mp3")));
  EXPECT_FALSE(stream_.is_open());
}

TEST_F(AudioStreamTest, ASeekTheServerRefusesFails) {
  media_test::FileServer server;
  server.add("/track.mp3", testing_support::read_file(song_), "audio/mpeg");
  ASSERT_TRUE(stream_.open(server.url("/track.mp3")));
  // Once the file is gone, the next ranged request fails. The stream then refuses play and reports
  // its position as its length, yet close still succeeds.
  server.remove("/track.mp3");
  EXPECT_FALSE(stream_.seek(1500)) << "the range request met a 404";
  EXPECT_FALSE(stream_.play()) << "a failed stream does not play";
  EXPECT_EQ(stream_.position_ms(), stream_.length_ms()) << "a failed stream counts as ended";
  EXPECT_TRUE(stream_.close());
}

TEST_F(AudioStreamTest, ProxyVariablesNeverReachThePipeline) {
  // Every proxy variable points at a port nobody listens on, and no_proxy is unset. Opens over
  // both plain HTTP and TLS must still succeed, which they could not if a proxy were used.
  const std::string proxy = "http://127.0.0.1:" + std::to_string(media_test::dead_port());
  ScopedEnv a("http_proxy", proxy), b("https_proxy", proxy), c("HTTP_PROXY", proxy),
      d("HTTPS_PROXY", proxy), e("all_proxy", proxy), f("no_proxy", std::nullopt);
  for (bool tls : {false, true}) {
    media_test::FileServer server(tls);
    server.add("/track.mp3", testing_support::read_file(song_), "audio/mpeg");
    // For the TLS round, the extra certificate file makes the test server's certificate trusted.
    ScopedEnv ca("TUNEWELL_CA_FILE", server.certificate().string());
    EXPECT_TRUE(stream_.open(server.url("/track.mp3"))) << server.url("/");
    EXPECT_TRUE(stream_.close());
  }
}

TEST_F(AudioStreamTest, HttpsTrustsTheExtraCertificateFile) {
  media_test::FileServer server(true);
  server.add("/track.mp3", testing_support::read_file(song_), "audio/mpeg");
  {
    // With the certificate variable unset, the self-signed server must be refused; the inner scope
    // restores the variable before the next open.
    ScopedEnv ca("TUNEWELL_CA_FILE", std::nullopt);
    EXPECT_FALSE(stream_.open(server.url("/track.mp3")))
        << "a self-signed server is not trusted by default";
  }
  ScopedEnv ca("TUNEWELL_CA_FILE", server.certificate().string());
  ASSERT_TRUE(stream_.open(server.url("/track.mp3")));
  EXPECT_EQ(stream_.length_ms(), 3000);
  EXPECT_TRUE(stream_.close());
}

TEST_F(AudioStreamTest, AServerThatNeverAnswersTimesOut) {
  media_test::SilentServer silent;
  // The server accepts connections and never replies, so only the 1.5 s time-out can end the open.
  stream_.set_open_timeout_ms(1500);
  const std::string url = "http://127.0.0.1:" + std::to_string(silent.port()) + "/song.mp3";
  EXPECT_FALSE(stream_.open(url));
  EXPECT_FALSE(stream_.is_open());
}

// A stream opened on another thread in an AudioStream of its own, then taken
// over; or cancelled while it waits, however long its time-out.
TEST_F(AudioStreamTest, AnOpenOnAnotherThreadIsAdoptedOrCancelled) {
  media_test::FileServer server;
  server.add("/track.mp3", testing_support::read_file(song_), "audio/mpeg");
  AudioStream apart;
  std::thread([&] { EXPECT_TRUE(apart.open(server.url("/track.mp3"))); }).join();
  // A stream that never opened has nothing to hand over; the temporary lives until the end of the
  // full expression.
  EXPECT_FALSE(stream_.adopt(*std::make_unique<AudioStream>())) << "nothing to take";
  // Adopting moves the open stream out of apart and leaves apart closed. Adopting while stream_
  // already holds a stream fails and leaves the source open.
  ASSERT_TRUE(stream_.adopt(apart));
  EXPECT_FALSE(apart.is_open());
  EXPECT_EQ(stream_.length_ms(), 3000);
  ASSERT_TRUE(apart.open(song_));
  EXPECT_FALSE(stream_.adopt(apart)) << "one stream at a time";
  EXPECT_TRUE(apart.is_open());

  media_test::SilentServer silent;
  const std::string url = "http://127.0.0.1:" + std::to_string(silent.port()) + "/song.mp3";
  std::atomic<bool> cancel{false};
  AudioStream waiting;
  // With a one-hour time-out, only the cancel flag can end this open within the test.
  waiting.set_open_timeout_ms(3600 * 1000);  // without the cancel: a hang
  waiting.set_cancel_flag(&cancel);
  std::thread opener([&] { EXPECT_FALSE(waiting.open(url)); });
  // The cancel is set only after the server has seen a connection, so it interrupts an open that
  // is really waiting on the network.
  ASSERT_TRUE(wait_for([&] { return silent.connections() > 0; })) << "the open never asked";
  cancel = true;
  opener.join();
  EXPECT_FALSE(waiting.is_open());
}

// The program's engine: its pending opens, which the media player waits for
// on a worker and adopts on the window thread.
class GstreamerEngineTest : public AudioStreamTest {
 protected:
  // A fresh engine for each test, which keeps the fixture's fake sink and shared song.
  std::unique_ptr<media::MediaEngine> engine_ = media::make_gstreamer_engine();
};

TEST_F(GstreamerEngineTest, APendingOpenIsAdoptedAndPlays) {
  media_test::FileServer server;
  server.add("/track.mp3", testing_support::read_file(song_), "audio/mpeg");
  const auto open = engine_->begin_open(server.url("/track.mp3"));
  // No request has reached the server, so begin_open only records the location; the work happens
  // in wait.
  EXPECT_EQ(server.requests(), 0) << "nothing starts before the wait";
  std::thread([&] { open->wait(); }).join();
  // Finishing the wait does not give the engine a stream; only adopt does.
  EXPECT_EQ(engine_->position_ms(), std::nullopt) << "the engine has nothing before adopting";
  ASSERT_TRUE(engine_->adopt(*open));
  EXPECT_EQ(engine_->length_ms(), 3000);
  ASSERT_TRUE(engine_->play());
  EXPECT_TRUE(wait_for([&] { return engine_->position_ms().value_or(-1) > 100; }));
  ASSERT_TRUE(engine_->pause());
  EXPECT_TRUE(engine_->resume());

  const auto second = engine_->begin_open(song_);
  second->wait();
  // A second finished open cannot be adopted until the first stream is closed.
  EXPECT_FALSE(engine_->adopt(*second)) << "a stream is open already";
  EXPECT_TRUE(engine_->close());
  EXPECT_TRUE(engine_->adopt(*second));
}

TEST_F(GstreamerEngineTest, ACancelledPendingOpenNeverOpens) {
  media_test::FileServer server;
  server.add("/track.mp3", testing_support::read_file(song_), "audio/mpeg");
  media_test::SilentServer silent;
  const std::string silent_url = "http://127.0.0.1:" + std::to_string(silent.port()) + "/song.mp3";
  struct Case {
    const char* when;
    std::string location;
    std::function<void(media::PendingOpen&)> wait_and_cancel;
  };
  // Cancels at three times: before, during and after the wait. Each must finish within 5 s and
  // leave the open impossible to adopt and the engine with nothing to play.
  const Case cases[] = {
      {"before the wait", server.url("/track.mp3"),
       [](media::PendingOpen& open) {
         open.cancel();
         open.wait();
       }},
      {"during the wait (its time-out far off)", silent_url,
       [&silent](media::PendingOpen& open) {
         // The waiter captures open by reference and is joined before the lambda returns, so open
         // is still alive for its whole run.
         std::thread waiter([&] { open.wait(); });
         EXPECT_TRUE(wait_for([&] { return silent.connections() > 0; })) << "it never asked";
         open.cancel();
         waiter.join();
       }},
      {"after the wait", server.url("/track.mp3"),
       [](media::PendingOpen& open) {
         open.wait();
         open.cancel();
       }},
  };
  for (const Case& c : cases) {
    const auto open = engine_->begin_open(c.location);
    const auto start = std::chrono::steady_clock::now();
    c.wait_and_cancel(*open);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s)
        << c.when << ": the cancel, not the 15 s time-out, ended the wait";
    EXPECT_FALSE(engine_->adopt(*open)) << c.when;
    EXPECT_EQ(engine_->position_ms(), std::nullopt) << c.when;
    EXPECT_FALSE(engine_->play()) << c.when;
  }
}

}  // namespace
