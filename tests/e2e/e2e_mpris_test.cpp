// The player from the desktop's side: found and driven over MPRIS by the real
// playerctl on the private session bus, a second launch handing over a file,
// and the tray icon's menu.
#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "e2e_fixture.h"

namespace e2e {
namespace {

namespace mw = main_window;

bool playerctl_says(const std::string& args, const std::string& expected, Millis limit = 10s) {
  return poll_until([&] { return playerctl(args) == expected; }, limit, 100ms);
}

double number_of(const std::string& text) {
  return std::strtod(text.c_str(), nullptr);
}

class DesktopTest : public EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    require_session_bus();
  }
  void TearDown() override {
    EndToEndTest::TearDown();
    run_command("pactl set-sink-volume @DEFAULT_SINK@ 100%");
  }
  std::string library_file(const Track& t) const { return (library() / t.file).string(); }
};

TEST_F(DesktopTest, PlayerctlFindsPlaysPausesSeeksSetsTheVolumeAndSkips) {
  const std::string second = rid_of(kHarborTwo.name);
  ASSERT_NO_FATAL_FAILURE(start_player());
  ASSERT_TRUE(wait_on_bus()) << "playerctl -l does not list tunewell";
  EXPECT_EQ(playerctl("status"), "Stopped");

  for (const Track* track : {&kHarborOne, &kHarborTwo})
    ASSERT_NO_FATAL_FAILURE(queue_by_search(*track));
  ASSERT_TRUE(row_shown(mw::kQueueList, 1, "queued"));

  // Track changes are watched as a desktop widget watches them: by signals.
  const std::filesystem::path followed = scratch() / "follow.txt";
  run_command("(timeout 60 playerctl --player=tunewell --follow metadata xesam:title > " +
              shell_word(followed.string()) + " 2>/dev/null &)");
  const std::filesystem::path seeks = scratch() / "seeked.txt";
  run_command("(timeout 60 dbus-monitor --session \"type='signal',member='Seeked'\" > " +
              shell_word(seeks.string()) + " 2>/dev/null &)");

  run_command("playerctl --player=tunewell play");
  ASSERT_TRUE(playerctl_says("status", "Playing")) << playerctl("status");
  ASSERT_TRUE(stream_is(false, 10s)) << "playerctl play did not start the stream";
  EXPECT_EQ(playerctl("metadata xesam:title"), kHarborOne.name);
  EXPECT_EQ(playerctl("metadata xesam:artist"), kHarborOne.artist);
  EXPECT_EQ(playerctl("metadata mpris:length"), "6000000");
  // The whole lyric, its lines without stamps, once for the track.
  EXPECT_TRUE(poll_until(
      [&] { return playerctl("metadata xesam:asText") == kLyricLines[0] + "\n" + kLyricLines[1]; },
      5s))
      << "no whole lyric in the metadata: " << playerctl("metadata");

  run_command("playerctl --player=tunewell play-pause");
  EXPECT_TRUE(stream_is(true, 5s)) << "play-pause did not cork the stream";
  EXPECT_TRUE(playerctl_says("status", "Paused"));
  run_command("playerctl --player=tunewell play-pause");
  EXPECT_TRUE(stream_is(false, 5s)) << "play-pause did not uncork the stream";
  EXPECT_TRUE(playerctl_says("status", "Playing"));

  // The volume is the slider's, which drives the player's own stream; the
  // output device is left as it was.
  run_command("playerctl --player=tunewell volume 0.4");
  EXPECT_TRUE(poll_until([] { return std::abs(number_of(playerctl("volume")) - 0.4) < 0.01; }, 5s))
      << playerctl("volume");
  const pid_t pid = player_->pid();
  EXPECT_TRUE(poll_until([&] { return stream_volume_percent(pid) == 40; }, 5s))
      << "stream volume " << stream_volume_percent(pid) << "%";
  EXPECT_EQ(sink_volume_percent(), 100);

  run_command("playerctl --player=tunewell position 1");
  EXPECT_TRUE(poll_until([] { return player_position() < 2.5; }, 5s)) << player_position();
  EXPECT_TRUE(poll_until(
      [&] {
        return testing_support::read_file(seeks).find(
                   "org.mpris.MediaPlayer2.Player; member=Seeked") != std::string::npos;
      },
      5s))
      << "no Seeked signal after the position was set";

  const std::size_t mark = log_mark();
  run_command("playerctl --player=tunewell next");
  ASSERT_TRUE(wait_request(mark, "/api/music/link?rid=" + second)) << service_log();
  EXPECT_TRUE(playerctl_says("metadata xesam:title", kHarborTwo.name));
  EXPECT_TRUE(poll_until(
      [&] {
        return testing_support::read_file(followed).find(kHarborTwo.name) != std::string::npos;
      },
      5s))
      << "no PropertiesChanged with the new title; followed:\n"
      << testing_support::read_file(followed);
}

TEST_F(DesktopTest, SecondLaunchRaisesTheFirstAndPlaysItsFile) {
  ASSERT_NO_FATAL_FAILURE(start_player());
  click(on_main(mw::kMinimiseLabel));
  ASSERT_TRUE(poll_until([&] { return !window_viewable(main_window_); }, 5s));

  auto second = launch_again({library_file(kHarborOne)});
  const auto status = second->wait_exit(15s);
  ASSERT_TRUE(status) << "the second launch still runs:\n" << second->output();
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(poll_until([&] { return window_viewable(main_window_); }, 5s))
      << "the first player did not come back";
  ASSERT_TRUE(stream_is(false, 10s)) << "the handed file does not play";
  EXPECT_TRUE(playerctl_says("metadata xesam:title", kHarborOne.name));
  const auto files = open_files(player_->pid());
  EXPECT_NE(std::find(files.begin(), files.end(), library() / kHarborOne.file), files.end())
      << "the player does not read the handed file";
}

TEST_F(DesktopTest, WithoutASessionBusItPlaysSilentlyAndStillTakesLaterLaunches) {
  const std::string bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (scratch() / "no-bus").string()).c_str(), 1);
  start_player({library_file(kHarborOne)});
  auto second = launch_again({library_file(kHarborTwo)});
  const auto status = second->wait_exit(15s);
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(status) << second->output();
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(poll_until(
      [&] {
        const auto files = open_files(player_->pid());
        return std::find(files.begin(), files.end(), library() / kHarborTwo.file) != files.end();
      },
      10s))
      << "the second launch's file does not play";
  EXPECT_TRUE(stream_is(false, 10s));
  std::string out;
  run_command("playerctl --list-all", &out);
  EXPECT_EQ(out.find("tunewell"), std::string::npos) << "found on a bus it should not know";
  std::string log = player_->output();
  for (char& c : log) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(log.find("dbus"), std::string::npos) << player_->output();
}

TEST_F(DesktopTest, TrayMenuPausesHidesAndQuits) {
  ASSERT_NO_FATAL_FAILURE(require_tray());
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(start_player({library_file(kHarborOne)}));
  ASSERT_TRUE(stream_is(false, 10s)) << "the file named at start does not play";
  ASSERT_TRUE(poll_until([&] { return tray_icon_of(player_->pid()).has_value(); }, 10s));
  const Point icon = tray_icon_of(player_->pid())->centre();

  // Items: 显示/隐藏窗口, 播放/暂停, 上一曲, 下一曲, the lyric items, 退出.
  auto choose = [&](const std::string& keys) {
    const auto before = find_windows(player_->pid(), ".*");
    std::optional<WindowId> menu;
    auto opened = [&] {
      for (const WindowId id : find_windows(player_->pid(), ".*"))
        if (std::find(before.begin(), before.end(), id) == before.end()) menu = id;
      return menu.has_value();
    };
    // A click right after a menu closed can go unseen (the pointer grab is
    // still being let go); a user clicks once more.
    for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
      click(icon, 3);
      poll_until(opened, 1500ms);
    }
    ASSERT_TRUE(menu) << "no menu opened";
    press_keys(keys);
    ASSERT_TRUE(poll_until([&] { return !window_viewable(*menu); }, 5s)) << "the menu stays open";
  };
  ASSERT_NO_FATAL_FAILURE(choose("Down Down Return"));
  EXPECT_TRUE(stream_is(true, 5s)) << "Play/Pause did not pause";
  ASSERT_NO_FATAL_FAILURE(choose("Down Return"));
  EXPECT_TRUE(poll_until([&] { return !window_viewable(main_window_); }, 5s)) << "not hidden";
  ASSERT_NO_FATAL_FAILURE(choose("Down Return"));
  EXPECT_TRUE(poll_until([&] { return window_viewable(main_window_); }, 5s)) << "not shown";
  ASSERT_NO_FATAL_FAILURE(choose("Up Return"));
  const auto status = player_->wait_exit(20s);
  ASSERT_TRUE(status) << "Quit did not end the player";
  EXPECT_EQ(*status, 0);
}

}  // namespace
}  // namespace e2e
