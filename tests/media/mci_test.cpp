// The media control adapter on real MP3 files, played into `fakesink
// sync=true`, which keeps exact time; URLs come from servers on 127.0.0.1.
#include "platform/mci.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <regex>
#include <set>
#include <thread>

#include "media/media_support.h"
#include "support/temp_dir.h"
#include "text/gbk.h"

namespace {

using media_test::ScopedEnv;
using platform::Mci;
using namespace std::chrono_literals;

// Each test gets a fresh Mci and its own sink variable, while the suite shares one MP3 that is
// built once and lasts 3000 ms; that is why several tests expect the length "3000".
class MciTest : public ::testing::Test {
 protected:
  // The directory lives on the heap so it exists before the first test and is removed only in
  // TearDownTestSuite, after the last test of the suite.
  static void SetUpTestSuite() {
    dir_ = new testing_support::TempDir;
    song_ = media_test::make_mp3(dir_->path(), "song.mp3", 3000).string();
  }
  static void TearDownTestSuite() { delete dir_; }

  // Queries one status item of alias a1 with a 255-byte reply buffer. A failed send is recorded as
  // a test failure, but the test goes on with whatever the reply holds.
  std::string status(const std::string& item) {
    std::string reply;
    EXPECT_TRUE(mci_.send("status a1 " + item, &reply, 255)) << item;
    return reply;
  }
  // Relies on position replies being decimal milliseconds. std::stoll throws on a reply that holds
  // no number, so a failed status ends the test with an exception rather than returning a value.
  long long position() { return std::stoll(status("position")); }

  static inline testing_support::TempDir* dir_ = nullptr;
  static inline std::string song_;
  // Declared before mci_, so the sink variable is set when Mci is constructed and is restored only
  // after mci_ is destroyed, since members are destroyed in reverse order.
  ScopedEnv sink_{"TUNEWELL_AUDIO_SINK", "fakesink sync=true"};
  Mci mci_;
};

TEST_F(MciTest, CommandsOnAnOpenMedium) {
  ASSERT_TRUE(mci_.open({"MPEGvideo", song_, "a1"}));
  struct Case {
    const char* command;
    bool ok;
    const char* reply;
  };
  // The order matters. The window handle is queried once before it is set and once after, and
  // pause comes last so the final mode reads paused. Both spellings of the millisecond time format
  // succeed, while "frames" fails.
  const Case cases[] = {
      {"status a1 position", true, "0"},
      {"STATUS A1 Position", true, "0"},  // the platform ignores case
      {"status a1 length", true, "3000"},
      {"status a1 mode", true, "stopped"},
      {"set a1 time format milliseconds", true, ""},
      {"set a1 time format ms", true, ""},
      {"set a1 time format frames", false, ""},
      {"status a1 window handle", false, ""},  // no window yet
      {"window a1 handle 77", true, ""},
      {"status a1 window handle", true, "77"},
      {"status a2 position", false, ""},  // another alias
      {"status a1", false, ""},
      {"status a1 volume", false, ""},
      {"play a1 from", false, ""},
      {"play a1 from x", false, ""},
      {"play a1 from -5", false, ""},
      {"play a1 from 3001", false, ""},  // beyond the end
      {"seek a1 to start", false, ""},
      {"", false, ""},
      {"pause a1", true, ""},
      {"status a1 mode", true, "paused"},
  };
  for (const Case& c : cases) {
    // Seeded with a sentinel so that a successful command whose expected reply is empty must
    // actually clear the buffer.
    std::string reply = "untouched";
    EXPECT_EQ(mci_.send(c.command, &reply, 255), c.ok) << c.command;
    if (c.ok) {
      EXPECT_EQ(reply, c.reply) << c.command;
    }
  }
  std::string reply;
  // The buffer size counts a terminating byte, so the four-character reply "3000" needs five bytes
  // and a size of four makes the send fail.
  EXPECT_FALSE(mci_.send("status a1 length", &reply, 4)) << "\"3000\" needs five bytes";
  EXPECT_TRUE(mci_.send("status a1 length", &reply, 5));
  // After close the alias is gone: a status query on it fails, and a second close fails too.
  EXPECT_TRUE(mci_.send("close a1"));
  EXPECT_FALSE(mci_.is_open());
  EXPECT_FALSE(mci_.send("status a1 position", &reply, 255));
  EXPECT_FALSE(mci_.send("close a1"));
}

TEST_F(MciTest, PlaysPausesResumesAndSeeks) {
  ASSERT_TRUE(mci_.open({"MPEGvideo", song_, "a1"}));
  ASSERT_TRUE(mci_.send("play a1"));
  EXPECT_EQ(status("mode"), "playing");
  // After 600 ms of real-time play into a synced sink, the position should be well past 200 and
  // not yet at the 3000 ms end.
  std::this_thread::sleep_for(600ms);
  const long long playing = position();
  EXPECT_GT(playing, 200);
  EXPECT_LT(playing, 3000);

  ASSERT_TRUE(mci_.send("pause a1"));
  // Read right after the pause; the sleep that follows checks that the position does not move.
  const long long paused = position();
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(position(), paused) << "a paused medium stands still";

  ASSERT_TRUE(mci_.send("resume a1"));
  std::this_thread::sleep_for(400ms);
  EXPECT_GT(position(), paused);

  // Playing from a position while paused should leave the paused state and report playing. The
  // range 1500 to 2500 allows for the time the seek itself takes.
  ASSERT_TRUE(mci_.send("pause a1"));
  ASSERT_TRUE(mci_.send("play a1 from 1500"));
  EXPECT_EQ(status("mode"), "playing");
  const long long after_seek = position();
  EXPECT_GE(after_seek, 1500);
  EXPECT_LT(after_seek, 2500);
}

TEST_F(MciTest, EndOfStreamReadsPositionEqualToLength) {
  ASSERT_TRUE(mci_.open({"MPEGvideo", song_, "a1"}));
  const std::string length = status("length");
  ASSERT_TRUE(mci_.send("play a1 from 2500"));
  // Playing from 2500 leaves about 500 ms of audio. The 10 s deadline only bounds a hang, and the
  // mode is polled every 50 ms.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (status("mode") != "stopped" && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(status("mode"), "stopped");
  // Compared as strings: at the end of the stream the position reply must equal the length reply
  // exactly, not fall a few ms short.
  EXPECT_EQ(status("position"), length);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(status("position"), length) << "the end stays the end";

  // Playing on from the end plays nothing; playing from a position starts again.
  EXPECT_TRUE(mci_.send("play a1"));
  // A plain play at the end does not restart from zero; the position stays at the length.
  EXPECT_EQ(status("position"), length);
  ASSERT_TRUE(mci_.send("play a1 from 1000"));
  EXPECT_LT(position(), 2000);
}

TEST_F(MciTest, OpenFailsAndLeavesNothingOpen) {
  // 20000 bytes of text under an .mp3 name, so this open must fail on the file's content and not
  // on its name or its absence.
  const std::filesystem::path text = dir_->path() / "notes.mp3";
  testing_support::write_file(text, std::string(20000, 'x'));
  struct Case {
    const char* what;
    platform::MciOpenRequest request;
  };
  const Case cases[] = {
      {"missing file", {"MPEGvideo", (dir_->path() / "missing.mp3").string(), "a1"}},
      {"not audio", {"MPEGvideo", text.string(), "a1"}},
      {"empty element", {"MPEGvideo", "", "a1"}},
      {"empty alias", {"MPEGvideo", song_, ""}},
      {"unknown device type", {"toaster", song_, "a1"}},
      {"unplayable scheme", {"MPEGvideo", "ftp://127.0.0.1/song.mp3", "a1"}},
  };
  // No failed open may leave the alias behind, so a following play on a1 must fail.
  for (const Case& c : cases) {
    EXPECT_FALSE(mci_.open(c.request)) << c.what;
    EXPECT_FALSE(mci_.is_open()) << c.what;
    EXPECT_FALSE(mci_.send("play a1")) << c.what;
  }
}

TEST_F(MciTest, OneMediumPerAlias) {
  ASSERT_TRUE(mci_.open({"MPEGvideo", song_, "a1"}));
  // A second open on an alias that is in use fails and does not replace the first medium.
  EXPECT_FALSE(mci_.open({"MPEGvideo", song_, "a1"}));
  EXPECT_TRUE(mci_.send("play a1")) << "the first medium is still there";
  EXPECT_TRUE(mci_.send("close a1"));
  // Once closed, the alias is free again, and a different device type string opens the same file.
  EXPECT_TRUE(mci_.open({"waveaudio", song_, "a1"})) << "the device type is a name only";
}

TEST_F(MciTest, GbkPathsWithAwkwardCharacters) {
  const std::string utf8_name = "周杰伦 - 晴天 #1 100%.mp3";
  std::filesystem::copy_file(song_, dir_->path() / utf8_name,
                             std::filesystem::copy_options::overwrite_existing);
  // The GBK form must differ from the UTF-8 path, or the test would only cover UTF-8. The name
  // also holds spaces, '#' and '%'.
  const std::string gbk_path = text::utf8_to_gbk((dir_->path() / utf8_name).string());
  ASSERT_NE(gbk_path, (dir_->path() / utf8_name).string()) << "the test needs a GBK path";
  ASSERT_TRUE(mci_.open({"MPEGvideo", gbk_path, "a1"}));
  EXPECT_EQ(status("length"), "3000");
}

TEST_F(MciTest, AnUnknownSinkFailsTheOpen) {
  // Overrides the fixture's sink for this test only; the value is restored when sink goes out of
  // scope.
  ScopedEnv sink("TUNEWELL_AUDIO_SINK", "no_such_sink_element");
  EXPECT_FALSE(mci_.open({"MPEGvideo", song_, "a1"}));
  EXPECT_FALSE(mci_.is_open());
}

TEST_F(MciTest, StreamsOverHttpWithSeekingAndFailsOn404) {
  media_test::FileServer server;
  server.add("/track.mp3", testing_support::read_file(song_), "audio/mpeg");
  ASSERT_TRUE(mci_.open({"MPEGvideo", server.url("/track.mp3"), "a1"}));
  EXPECT_EQ(status("length"), "3000");
  // Starting at 2000 over HTTP needs the server to honour byte ranges, and the position must keep
  // advancing during the 300 ms that follow.
  ASSERT_TRUE(mci_.send("play a1 from 2000")) << "seeking needs byte ranges";
  EXPECT_GE(position(), 2000);
  std::this_thread::sleep_for(300ms);
  EXPECT_GT(position(), 2000);
  ASSERT_TRUE(mci_.send("close a1"));

  // A path the server was never given makes the open fail and leaves nothing open.
  EXPECT_FALSE(mci_.open({"MPEGvideo", server.url("/gone.mp3"), "a1"}));
  EXPECT_FALSE(mci_.is_open());
}

TEST_F(MciTest, ProxyVariablesNeverReachThePipeline) {
  // Every proxy variable points at a port with nothing listening, and no_proxy is unset. Opens can
  // therefore succeed only by connecting straight to the server, which is checked over plain HTTP
  // and over TLS.
  const std::string proxy = "http://127.0.0.1:" + std::to_string(media_test::dead_port());
  ScopedEnv a("http_proxy", proxy), b("https_proxy", proxy), c("HTTP_PROXY", proxy),
      d("HTTPS_PROXY", proxy), e("all_proxy", proxy), f("no_proxy", std::nullopt);
  for (bool tls : {false, true}) {
    media_test::FileServer server(tls);
    server.add("/track.mp3", testing_support::read_file(song_), "audio/mpeg");
    // Needed for the TLS round, because the server's certificate is not trusted by default.
    ScopedEnv ca("TUNEWELL_CA_FILE", server.certificate().string());
    EXPECT_TRUE(mci_.open({"MPEGvideo", server.url("/track.mp3"), "a1"})) << server.url("/");
    EXPECT_TRUE(mci_.send("close a1"));
  }
}

TEST_F(MciTest, HttpsTrustsTheExtraCertificateFile) {
  media_test::FileServer server(true);
  server.add("/track.mp3", testing_support::read_file(song_), "audio/mpeg");
  {
    // nullopt unsets the variable, and only for this block.
    ScopedEnv ca("TUNEWELL_CA_FILE", std::nullopt);
    EXPECT_FALSE(mci_.open({"MPEGvideo", server.url("/track.mp3"), "a1"}))
        << "a self-signed server is not trusted by default";
  }
  ScopedEnv ca("TUNEWELL_CA_FILE", server.certificate().string());
  ASSERT_TRUE(mci_.open({"MPEGvideo", server.url("/track.mp3"), "a1"}));
  EXPECT_EQ(status("length"), "3000");
  EXPECT_TRUE(mci_.send("close a1"));
}

TEST_F(MciTest, AServerThatNeverAnswersTimesOut) {
  media_test::SilentServer silent;
  // Bounds the open at 1500 ms, since the silent server accepts the connection but never replies.
  mci_.set_open_timeout_ms(1500);
  const std::string url = "http://127.0.0.1:" + std::to_string(silent.port()) + "/song.mp3";
  EXPECT_FALSE(mci_.open({"MPEGvideo", url, "a1"}));
  EXPECT_FALSE(mci_.is_open());
}

// A stream opened on another thread in an Mci of its own, then taken over;
// or cancelled while it waits, however long its time-out.
TEST_F(MciTest, AnOpenOnAnotherThreadIsAdoptedOrCancelled) {
  media_test::FileServer server;
  server.add("/track.mp3", testing_support::read_file(song_), "audio/mpeg");
  // apart is opened on a separate thread that is joined, so its open has finished before adopt
  // runs.
  Mci apart;
  std::thread([&] {
    EXPECT_TRUE(apart.open({"MPEGvideo", server.url("/track.mp3"), "a1"}));
  }).join();
  // Adopting from an Mci with nothing open fails. The temporary Mci is destroyed at the end of the
  // statement.
  EXPECT_FALSE(mci_.adopt(*std::make_unique<Mci>())) << "nothing to take";
  // Adopt moves the medium: apart is left closed, and mci_ now answers status queries on a1.
  ASSERT_TRUE(mci_.adopt(apart));
  EXPECT_FALSE(apart.is_open());
  EXPECT_EQ(status("length"), "3000");
  ASSERT_TRUE(apart.open({"MPEGvideo", song_, "a1"}));
  // mci_ already holds a medium, so adopting fails and apart keeps its own medium open.
  EXPECT_FALSE(mci_.adopt(apart)) << "one medium at a time";
  EXPECT_TRUE(apart.is_open());

  media_test::SilentServer silent;
  const std::string url = "http://127.0.0.1:" + std::to_string(silent.port()) + "/song.mp3";
  std::atomic<bool> cancel{false};
  Mci waiting;
  // An hour-long time-out, so only the cancel flag can end the open within the test.
  waiting.set_open_timeout_ms(3600 * 1000);  // without the cancel: a hang
  waiting.set_cancel_flag(&cancel);
  std::thread opener([&] { EXPECT_FALSE(waiting.open({"MPEGvideo", url, "a2"})); });
  // The flag may be set before the open starts or while it waits on the silent server; either way
  // the test expects the open to fail.
  cancel = true;
  opener.join();
  EXPECT_FALSE(waiting.is_open());
}

// Fifty GUIDs, each of 32 lowercase hex digits without dashes. The 13th digit must be the version
// 4 and the 17th one of 8, 9, a or b, and all fifty must differ.
TEST(Guid, ThirtyTwoHexDigitsOfAVersionFourGuid) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string guid = platform::new_guid_hex();
    EXPECT_TRUE(std::regex_match(guid, std::regex("[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}")))
        << guid;
    seen.insert(guid);
  }
  EXPECT_EQ(seen.size(), 50u);
}

}  // namespace
