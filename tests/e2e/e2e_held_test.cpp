// The window while the service holds its replies back: a loopback server
// stands in for every service and keeps a chart, a search and a download
// waiting until the test lets them go. The window answers clicks and repaints
// meanwhile, and "X" (or MPRIS Quit) ends the program at once with nothing
// half-written left.
#include <set>
#include <thread>

#include "e2e_fixture.h"
#include "support/recording_server.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
namespace mw = main_window;
using testing_support::RecordedRequest;
using testing_support::RecordingServer;
using testing_support::Reply;
using testing_support::write_file;

class HeldRepliesTest : public EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    server.set_handler([this](const RecordedRequest& r) {
      const std::string target = r.target();
      const std::string path = target.substr(0, target.find('?'));
      const std::string row =
          R"({"rid":7,"name":"Harbor Lights Long","artist":"Someone Else","songTimeMinutes":"01:00"})";
      Reply reply = Reply::text(R"({"data":{"lrclist":[]}})");
      if (path == "/api/www/bang/bang/musicList") {
        reply = Reply::text(R"({"data":{"musicList":[)" + row + "]}}");
        reply.gate = "chart";
      } else if (path == "/api/music/list") {
        reply = Reply::text(R"({"data":{"list":[)" + row + "]}}");
        reply.gate = "search";
      } else if (path == "/api/music/link") {
        reply = Reply::text(R"({"data":")" + server.base_url() + link_path + R"("})");
      } else if (path == "/stream.mp3") {
        reply = Reply::text(std::string(1000, 'x'));
        reply.gate = "stream";  // before its first byte
      } else if (path == "/file.mp3") {
        reply = Reply::text(std::string(200000, 'x'));
        reply.gate = "file";
        reply.gate_after = 50000;
      }
      return reply;
    });
  }
  // The width toggles on a click of the singer picture: true when the window
  // took the click and drew itself at the new width.
  bool answers_click(const std::string& label) {
    const int before = main_rect().width;
    // Apart from the click before, so that the two are not a double-click.
    std::this_thread::sleep_for(600ms);
    click(on_main(mw::kSingerPicture));
    return poll_until(
        [&] {
          const int width = main_rect().width;
          if (width == before) return false;
          // The top bar's right end, drawn at the new width (a window that
          // does not paint shows black there).
          const Picture shot = capture_main(label);
          const Rect bar_end{width - 100, 0, 90, 40};
          return shot.width == width &&
                 shot.count(bar_end, [](int r, int g, int b) { return r + g + b > 90; }) > 2000;
        },
        5s);
  }
  // The popup menu of the first result row, and `keys` pressed in it.
  void choose_on_first_result(const std::string& keys) {
    const std::size_t windows = find_windows(player_->pid(), ".*").size();
    click(on_main(mw::list_view_row(mw::kResultsList, 0)), 3);
    ASSERT_TRUE(poll_until([&] { return find_windows(player_->pid(), ".*").size() > windows; }, 3s))
        << "no popup menu";
    press_keys(keys);
  }
  // A click on "X" ends the program at once, with status 0.
  void close_and_expect_status_zero() {
    click(on_main(mw::kCloseLabel));
    const auto status = player_->wait_exit(5s);
    ASSERT_TRUE(status.has_value())
        << "still running, or ended by signal " << player_->end_signal();
    EXPECT_EQ(*status, 0);
  }
  std::set<std::string> files_in(const fs::path& folder) const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename());
    return names;
  }

  RecordingServer server;
  std::string link_path = "/file.mp3";
};

TEST_F(HeldRepliesTest, TheWindowAnswersWhileRepliesAreHeldAndXEndsItAtOnce) {
  const fs::path folder = scratch() / "music";
  fs::create_directories(folder);
  write_file(folder / "kept.mp3", "kept");
  write_file(home() / "列表.ini", to_gbk("[列表]\r\n列表1=" + folder.string() + "\r\n"));
  server.close_gate("chart");
  server.close_gate("search");
  server.close_gate("file");

  // Both windows show while the first chart is held.
  ASSERT_NO_FATAL_FAILURE(start_player_at(server.base_url()));
  ASSERT_TRUE(poll_until([&] { return server.waiting_at("chart") == 1; }, 10s));
  EXPECT_TRUE(answers_click("chart-held"));
  EXPECT_TRUE(answers_click("chart-held-again"));
  server.open_gate("chart");

  // A held download, then a held search on top of it.
  click(on_main(mw::kSearchTab));
  search_for("Harbor");
  ASSERT_TRUE(poll_until([&] { return server.waiting_at("search") == 1; }, 10s));
  EXPECT_TRUE(answers_click("search-held"));
  EXPECT_TRUE(answers_click("search-held-again"));
  server.open_gate("search");
  ASSERT_TRUE(row_shown(mw::kResultsList, 0, "found"));
  ASSERT_NO_FATAL_FAILURE(choose_on_first_result("Down Down Return"));  // 下载歌曲
  ASSERT_TRUE(poll_until([&] { return server.waiting_at("file") == 1; }, 10s));
  ASSERT_TRUE(poll_until([&] { return files_in(folder).size() == 2; }, 10s))
      << "no temporary file while the download runs";
  server.close_gate("search");
  search_for("Harbor");
  ASSERT_TRUE(poll_until([&] { return server.waiting_at("search") == 1; }, 10s));
  EXPECT_TRUE(answers_click("everything-held"));
  EXPECT_TRUE(answers_click("everything-held-again"));  // full width: "X" shows

  ASSERT_NO_FATAL_FAILURE(close_and_expect_status_zero());
  EXPECT_EQ(files_in(folder), std::set<std::string>{"kept.mp3"});
}

TEST_F(HeldRepliesTest, XEndsItAtOnceWhileATracksStreamIsHeld) {
  link_path = "/stream.mp3";
  server.close_gate("stream");
  ASSERT_NO_FATAL_FAILURE(start_player_at(server.base_url()));
  click(on_main(mw::kSearchTab));
  search_for("Harbor");
  ASSERT_TRUE(row_shown(mw::kResultsList, 0, "found"));
  ASSERT_NO_FATAL_FAILURE(choose_on_first_result("Down Return"));  // 试听
  ASSERT_TRUE(poll_until([&] { return server.waiting_at("stream") == 1; }, 10s));
  EXPECT_TRUE(answers_click("stream-held"));
  EXPECT_TRUE(answers_click("stream-held-again"));  // full width: "X" shows

  ASSERT_NO_FATAL_FAILURE(close_and_expect_status_zero());
}

// MPRIS Quit while a queued track's stream is being opened (its file request
// held before the first byte): the open is cut short and the program ends
// promptly with status 0; a sanitized build reports nothing on the way out.
TEST_F(HeldRepliesTest, MprisQuitEndsItWhileATracksStreamOpens) {
  ASSERT_NO_FATAL_FAILURE(require_session_bus());
  if (IsSkipped()) return;
  link_path = "/stream.mp3";
  server.close_gate("stream");
  ASSERT_NO_FATAL_FAILURE(start_player_at(server.base_url()));
  ASSERT_TRUE(wait_on_bus()) << "not on the session bus";
  click(on_main(mw::kSearchTab));
  search_for("Harbor");
  ASSERT_TRUE(row_shown(mw::kResultsList, 0, "found"));
  // A double-click queues the result; one on the queue's row plays it.
  double_click(on_main(mw::list_view_row(mw::kResultsList, 0)));
  ASSERT_TRUE(row_shown(mw::kQueueList, 0, "queued")) << "the result was not queued";
  double_click(on_main(mw::list_view_row(mw::kQueueList, 0)));
  ASSERT_TRUE(poll_until([&] { return server.waiting_at("stream") == 1; }, 10s))
      << "the track's stream was not asked for";

  ASSERT_EQ(run_command("dbus-send --session --type=method_call "
                        "--dest=org.mpris.MediaPlayer2.tunewell /org/mpris/MediaPlayer2 "
                        "org.mpris.MediaPlayer2.Quit"),
            0);
  // Bounded: a player that hangs in its quit fails here, not by the suite's
  // time-out. A sanitizer's report fails the test when the player is let go.
  const auto status = player_->wait_exit(10s);
  ASSERT_TRUE(status.has_value()) << (player_->running()
                                          ? "still running 10 s after Quit"
                                          : "ended by signal " +
                                                std::to_string(player_->end_signal()));
  EXPECT_EQ(*status, 0);
}

}  // namespace
}  // namespace e2e
