// A restart brings back the session: the play queue, the track and where it
// was (paused, waiting for the user), the window's place and compact width and
// the current tab, from session.conf beside 列表.ini.
#include <signal.h>

#include <cstdlib>

#include "catalogue_harness.h"
#include "e2e_fixture.h"

namespace e2e {
namespace {

namespace mw = main_window;

class SessionTest : public EndToEndTest {};

TEST_F(SessionTest, RestartRestoresQueueTrackPausedPositionWindowAndTab) {
  ASSERT_NO_FATAL_FAILURE(start_player());
  for (const Track* track : {&kHarborOne, &kHarborTwo})
    ASSERT_NO_FATAL_FAILURE(queue_by_search(*track));
  ASSERT_TRUE(row_shown(mw::kQueueList, 1, "queued"));
  run_command("playerctl --player=tunewell play");
  ASSERT_TRUE(stream_is(false, 10s));
  run_command("playerctl --player=tunewell position 3");
  run_command("playerctl --player=tunewell pause");
  ASSERT_TRUE(stream_is(true, 5s));
  const double left_at = player_position();
  ASSERT_GE(left_at, 2.5);
  run_command("playerctl --player=tunewell volume 0.3");
  ASSERT_TRUE(poll_until([] { return playerctl("volume").rfind("0.3", 0) == 0; }, 5s))
      << playerctl("volume");

  click(on_main(mw::kChart158Tab));
  run_command("xdotool windowmove --sync " + std::to_string(main_window_) + " 100 120");
  ASSERT_TRUE(poll_until([&] { return main_rect().x == 100 && main_rect().y == 120; }, 5s));
  main_rect_ = main_rect();
  click(on_main(mw::kSingerPicture));
  ASSERT_TRUE(poll_until([&] { return main_rect().width == mw::kCompactWidth; }, 5s));
  // The close label lies beyond the compact width: quit as the desktop does.
  run_command(
      "dbus-send --session --type=method_call --dest=org.mpris.MediaPlayer2.tunewell "
      "/org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Quit");
  ASSERT_TRUE(player_->wait_exit(20s)) << "the player did not end";
  ASSERT_TRUE(std::filesystem::exists(home() / "session.conf"));

  ASSERT_NO_FATAL_FAILURE(start_player());
  EXPECT_EQ(main_rect_.x, 100);
  EXPECT_EQ(main_rect_.y, 120);
  EXPECT_EQ(main_rect_.width, mw::kCompactWidth);
  EXPECT_TRUE(row_shown(mw::kQueueList, 1, "queue-back")) << "the queue did not come back";
  ASSERT_TRUE(stream_is(true, 10s)) << "the last track does not wait paused";
  EXPECT_EQ(playerctl("status"), "Paused");
  EXPECT_EQ(playerctl("metadata xesam:title"), kHarborOne.name);
  EXPECT_NEAR(player_position(), left_at, 1.0);
  // The player's own volume came back, on the slider and on its stream.
  EXPECT_EQ(playerctl("volume").substr(0, 3), "0.3");
  EXPECT_EQ(stream_volume_percent(player_->pid()), 30);
  // Nothing plays until asked: a while later it still waits where it was.
  EXPECT_FALSE(stream_is(false, 1500ms)) << "the restored track plays by itself";
  EXPECT_NEAR(player_position(), left_at, 1.0);

  run_command("playerctl --player=tunewell play");
  EXPECT_TRUE(stream_is(false, 5s)) << "the restored track does not continue";
  EXPECT_TRUE(poll_until([&] { return player_position() > left_at + 0.5; }, 5s))
      << "it did not continue from where it was: " << player_position();

  // Back at full width the chart tab chosen last is the one on show.
  click(on_main(mw::kSingerPicture));
  ASSERT_TRUE(poll_until([&] { return main_rect().width == mw::kFullWidth; }, 5s));
  EXPECT_TRUE(row_shown(mw::kChart158List, 0, "chart-tab-back"));
}

// The desktop ends the player with a signal at logout (SIGTERM), when its
// terminal goes (SIGHUP) or by Ctrl+C (SIGINT): each ends it as "X" does, the
// session written with where the track was.
TEST_F(SessionTest, EndingSignalsWriteTheSessionAsTheCloseButtonDoes) {
  const std::filesystem::path long_track = scratch() / "Long Tide - Mira.mp3";
  catalogue_test::make_mp3(long_track, catalogue_test::Mp3("", "", "", 30.0, 2));
  const auto saved_position_ms = [&] {
    const std::string text = testing_support::read_file(home() / "session.conf");
    const auto at = text.find("track.position=");
    return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + 15);
  };
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    std::filesystem::remove(home() / "session.conf");
    ASSERT_NO_FATAL_FAILURE(start_player({long_track.string()}));
    ASSERT_TRUE(stream_is(false, 10s)) << "the file named at start does not play";
    run_command("playerctl --player=tunewell position 12");
    ASSERT_TRUE(poll_until([] { return player_position() >= 12.0; }, 5s)) << player_position();
    ASSERT_EQ(kill(player_->pid(), signal), 0);
    ASSERT_EQ(player_->wait_exit(20s), std::optional<int>(0)) << "signal " << signal;
    EXPECT_GE(saved_position_ms(), 12000) << "signal " << signal;
    EXPECT_LT(saved_position_ms(), 20000) << "signal " << signal;
  }
}

// The desktop places windows under Wayland, so the player cannot learn its
// place there: a Wayland run keeps the place an X11 run remembered rather
// than writing 0,0 over it.
TEST_F(SessionTest, AWaylandRunKeepsThePlaceAnX11RunRemembered) {
  const char* wayland = std::getenv("TUNEWELL_TEST_WAYLAND_DISPLAY");
  if (!wayland || !*wayland) {
    if (in_ci()) FAIL() << "no Wayland compositor among the test services";
    GTEST_SKIP() << "no Wayland compositor among the test services";
  }
  require_session_bus();
  if (IsSkipped()) return;
  testing_support::write_file(home() / "session.conf", "window.left=100\nwindow.top=120\n");
  setenv("QT_QPA_PLATFORM", "wayland", 1);
  setenv("WAYLAND_DISPLAY", wayland, 1);
  const std::unique_ptr<PlayerProcess> player = launch_again({});
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("WAYLAND_DISPLAY");
  ASSERT_TRUE(wait_on_bus(30s)) << player->output();
  ASSERT_EQ(kill(player->pid(), SIGTERM), 0);
  ASSERT_EQ(player->wait_exit(20s), std::optional<int>(0)) << player->output();
  const std::string saved = testing_support::read_file(home() / "session.conf");
  EXPECT_NE(saved.find("window.left=100\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("window.top=120\n"), std::string::npos) << saved;
}

}  // namespace
}  // namespace e2e
