// The player from the desktop's side: found and driven over MPRIS by the real
// playerctl on the private session bus, a second launch handing over a file,
// and the tray icon's menu.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "e2e_fixture.h"
#include "helper_process.h"

namespace e2e {
namespace {

namespace mw = main_window;

bool playerctl_says(const std::string& args, const std::string& expected, Millis limit = 10s) {
  return poll_until([&] { return playerctl(args) == expected; }, limit, 100ms);
}

double number_of(const std::string& text) {
  return std::strtod(text.c_str(), nullptr);
}

// Fixture for tests that talk to the player over the session bus; SetUp needs that bus, and
// TearDown puts the default sink back to 100% so the next test begins with the level the volume
// test checks.
class DesktopTest : public EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    // Once the base setup has skipped or failed, the bus is not required, so a skip is not turned
    // into a failure.
    if (IsSkipped() || HasFailure()) return;
    require_session_bus();
  }
  void TearDown() override {
    EndToEndTest::TearDown();
    run_command("pactl set-sink-volume @DEFAULT_SINK@ 100%");
  }
  // The track's path in the shared library folder, as text for a command line.
  std::string library_file(const Track& t) const { return (library() / t.file).string(); }
};

// Drives a queued pair of tracks only through playerctl and watches its signals, as a desktop tool
// would.
TEST_F(DesktopTest, PlayerctlFindsPlaysPausesSeeksSetsTheVolumeAndSkips) {
  // The catalogue id of the second track; the skip to next is confirmed by the link request that
  // names it.
  const std::string second = rid_of(kHarborTwo.name);
  ASSERT_NO_FATAL_FAILURE(start_player());
  ASSERT_TRUE(wait_on_bus()) << "playerctl -l does not list tunewell";
  EXPECT_EQ(playerctl("status"), "Stopped");

  for (const Track* track : {&kHarborOne, &kHarborTwo})
    ASSERT_NO_FATAL_FAILURE(queue_by_search(*track));
  // A row at index 1 means both searched tracks reached the queue.
  ASSERT_TRUE(row_shown(mw::kQueueList, 1, "queued"));

  // Track changes are watched as a desktop widget watches them: by signals.
  const std::filesystem::path followed = scratch() / "follow.txt";
  // Run in a backgrounded subshell so run_command returns at once; timeout ends the follower after
  // 60 s, and its output file is read at the skip below.
  run_command("(timeout 60 playerctl --player=tunewell --follow metadata xesam:title > " +
              shell_word(followed.string()) + " 2>/dev/null &)");
  const std::filesystem::path seeks = scratch() / "seeked.txt";
  // Records every Seeked signal on the session bus; the file is searched after the position is
  // set.
  run_command("(timeout 60 dbus-monitor --session \"type='signal',member='Seeked'\" > " +
              shell_word(seeks.string()) + " 2>/dev/null &)");

  run_command("playerctl --player=tunewell play");
  ASSERT_TRUE(playerctl_says("status", "Playing")) << playerctl("status");
  // stream_is(false) means an uncorked, running stream, so this checks the sound itself and not
  // only the reported status.
  ASSERT_TRUE(stream_is(false, 10s)) << "playerctl play did not start the stream";
  EXPECT_EQ(playerctl("metadata xesam:title"), kHarborOne.name);
  EXPECT_EQ(playerctl("metadata xesam:artist"), kHarborOne.artist);
  EXPECT_EQ(playerctl("metadata xesam:album"), "Coast") << "the album the search reply named";
  // The track's length to the microsecond (6.5 s), not in whole seconds.
  EXPECT_EQ(playerctl("metadata mpris:length"), "6500000");
  // The whole lyric, its lines without stamps, once for the track.
  EXPECT_TRUE(poll_until(
      [&] { return playerctl("metadata xesam:asText") == kLyricLines[0] + "\n" + kLyricLines[1]; },
      5s))
      << "no whole lyric in the metadata: " << playerctl("metadata");

  // Each play-pause toggles, so the two calls pause and then resume; each is checked both on the
  // stream's cork state and on the MPRIS status.
  run_command("playerctl --player=tunewell play-pause");
  EXPECT_TRUE(stream_is(true, 5s)) << "play-pause did not cork the stream";
  EXPECT_TRUE(playerctl_says("status", "Paused"));
  run_command("playerctl --player=tunewell play-pause");
  EXPECT_TRUE(stream_is(false, 5s)) << "play-pause did not uncork the stream";
  EXPECT_TRUE(playerctl_says("status", "Playing"));

  // The volume is the slider's, which drives the player's own stream; the
  // output device is left as it was.
  run_command("playerctl --player=tunewell volume 0.4");
  // Compared within 0.01 because the volume comes back as a parsed decimal.
  EXPECT_TRUE(poll_until([] { return std::abs(number_of(playerctl("volume")) - 0.4) < 0.01; }, 5s))
      << playerctl("volume");
  const pid_t pid = player_->pid();
  // 0.4 on the bus maps to 40% on the player's own stream, found by its process id, while the sink
  // stays at 100%.
  EXPECT_TRUE(poll_until([&] { return stream_volume_percent(pid) == 40; }, 5s))
      << "stream volume " << stream_volume_percent(pid) << "%";
  EXPECT_EQ(sink_volume_percent(), 100);

  run_command("playerctl --player=tunewell position 1");
  // Below 2.5 rather than exactly 1, since playback goes on between the set and the read.
  EXPECT_TRUE(poll_until([] { return player_position() < 2.5; }, 5s)) << player_position();
  EXPECT_TRUE(poll_until(
      [&] {
        // dbus-monitor prints the interface and member side by side, so this text appears only for
        // a Seeked signal from the Player interface.
        return testing_support::read_file(seeks).find(
                   "org.mpris.MediaPlayer2.Player; member=Seeked") != std::string::npos;
      },
      5s))
      << "no Seeked signal after the position was set";

  // Requests logged before this mark are ignored, so an earlier link request for the same id
  // cannot satisfy the wait.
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

// A call on the player's object with dbus-send: its whole answer (error or reply).
std::string call_player(const std::string& method, const std::string& args) {
  // stderr is joined to the captured text, so the result holds either "method return" or the error
  // name; args go unquoted into the shell, so callers wrap arguments with spaces in shell_word.
  std::string out;
  run_command(
      "dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.tunewell "
      "/org/mpris/MediaPlayer2 " +
          method + " " + args + " 2>&1",
      &out);
  return out;
}

// Two introspection tools must see the same interfaces, and malformed calls must fail without
// changing the player.
TEST_F(DesktopTest, ToolsIntrospectItAndWrongArgumentsOrUrisGetErrorsThatChangeNothing) {
  ASSERT_NO_FATAL_FAILURE(start_player());
  ASSERT_TRUE(wait_on_bus()) << "playerctl -l does not list tunewell";

  std::string busctl, gdbus;
  run_command(
      "busctl --user introspect org.mpris.MediaPlayer2.tunewell /org/mpris/MediaPlayer2 2>&1",
      &busctl);
  run_command(
      "gdbus introspect --session --dest org.mpris.MediaPlayer2.tunewell "
      "--object-path /org/mpris/MediaPlayer2 2>&1",
      &gdbus);
  // The trailing space in "org.mpris.MediaPlayer2 " keeps the Player interface's name from
  // matching the root interface.
  for (const std::string* out : {&busctl, &gdbus})
    for (const char* part :
         {"org.mpris.MediaPlayer2 ", "org.mpris.MediaPlayer2.Player",
          "org.freedesktop.DBus.Properties", "org.freedesktop.DBus.Introspectable",
          "org.freedesktop.DBus.Peer", "LoopStatus", "OpenUri"})
      EXPECT_NE(out->find(part), std::string::npos) << part << " not in:\n" << *out;
  EXPECT_NE(call_player("org.freedesktop.DBus.Peer.Ping", "").find("method return"),
            std::string::npos);

  // Wrong types get InvalidArgs and change nothing.
  const std::string volume = playerctl("volume");
  struct Wrong {
    std::string method, args;
  };
  // Each entry sends a value of the wrong type or an unknown value; all must get InvalidArgs.
  const std::vector<Wrong> wrong{
      {"org.freedesktop.DBus.Properties.Set",
       "string:org.mpris.MediaPlayer2.Player string:Volume variant:string:loud"},
      {"org.freedesktop.DBus.Properties.Set",
       "string:org.mpris.MediaPlayer2.Player string:LoopStatus variant:string:Sometimes"},
      {"org.freedesktop.DBus.Properties.Set",
       "string:org.mpris.MediaPlayer2.Player string:Shuffle variant:int32:1"},
      {"org.freedesktop.DBus.Properties.Get", "int32:1 int32:2"},
      {"org.mpris.MediaPlayer2.Player.Seek", "string:far"},
      {"org.mpris.MediaPlayer2.Player.SetPosition", "int64:5"},
      {"org.mpris.MediaPlayer2.Player.OpenUri", "int32:7"},
  };
  // On failure the call is made again only to print its answer in the message.
  for (const Wrong& w : wrong)
    EXPECT_NE(call_player(w.method, w.args).find("org.freedesktop.DBus.Error.InvalidArgs"),
              std::string::npos)
        << w.method << " " << w.args << ": " << call_player(w.method, w.args);
  // The volume read before the bad calls must be unchanged.
  EXPECT_EQ(playerctl("volume"), volume) << "a wrong-typed volume changed it";

  // What cannot be played answers an error and joins no list.
  const std::filesystem::path text_file = scratch() / "notes.mp3.txt";
  testing_support::write_file(text_file, "not audio");
  // A missing file, a non-URI, a text file named like audio and a missing file on the catalogue
  // server; each must answer some error.
  for (const std::string& uri :
       {std::string("file:///no/such/song.mp3"), std::string("not a uri at all"),
        "file://" + text_file.string(), catalogue_base() + "/music/no-such-song.mp3"}) {
    const std::string answer =
        call_player("org.mpris.MediaPlayer2.Player.OpenUri", shell_word("string:" + uri));
    EXPECT_NE(answer.find("Error"), std::string::npos) << uri << " answered: " << answer;
  }
  // No ink in the first local row means none of the bad URIs was added to the list.
  EXPECT_EQ(local_row_ink(capture_main("after-bad-uris"), 0), 0) << "a bad URI was listed";
  EXPECT_EQ(playerctl("status"), "Stopped");

  // A stream that plays answers success once it plays, and is listed.
  const std::string good = catalogue_base() + "/music/" + kHarborOne.file;
  // Unlike the bad URIs, this one must return success and show up as the track's xesam:url.
  const std::string answer =
      call_player("org.mpris.MediaPlayer2.Player.OpenUri", shell_word("string:" + good));
  EXPECT_NE(answer.find("method return"), std::string::npos) << answer;
  EXPECT_TRUE(playerctl_says("status", "Playing"));
  EXPECT_EQ(playerctl("metadata xesam:url"), good);
  // Listed once, selected (its text in the selection's colour), nothing after it.
  const auto is_text = [](int r, int g, int) { return r < 140 && g < 140; };
  EXPECT_TRUE(poll_until(
      [&] {
        const Picture shot = capture_main("good-uri");
        const Point first = mw::local_list_row(0);
        // A band of row 0 two pixels inside its edges and 200 wide must hold over 30 text pixels
        // while row 1 holds no ink at all.
        return shot.count(
                   {mw::kLocalList.x, first.y - mw::kRowHeight / 2 + 2, 200, mw::kRowHeight - 4},
                   is_text) > 30 &&
               local_row_ink(shot, 1) == 0;
      },
      5s))
      << "the stream is not listed once";
}

// Covers seeks at the extremes, stop and play, and the loop and shuffle modes kept across a
// restart.
TEST_F(DesktopTest, StopStartsAgainFromTheTopAndTheModesAreSetReadAndRemembered) {
  ASSERT_NO_FATAL_FAILURE(start_player({library_file(kHarborOne)}));
  ASSERT_TRUE(wait_on_bus());
  ASSERT_TRUE(playerctl_says("status", "Playing"));
  run_command("playerctl --player=tunewell pause");
  ASSERT_TRUE(playerctl_says("status", "Paused"));

  // Positions to the microsecond, not rounded to whole seconds.
  run_command("playerctl --player=tunewell position 2.5");
  EXPECT_TRUE(poll_until([] { return std::abs(player_position() - 2.5) < 0.05; }, 5s))
      << player_position();
  // A seek as far back as the bus can say goes to the start, without harm...
  call_player("org.mpris.MediaPlayer2.Player.Seek", "int64:-9223372036854775808");
  EXPECT_TRUE(poll_until([] { return player_position() < 0.1; }, 5s)) << player_position();
  // ...and past the end at the other: the next track (the list repeats: this one).
  call_player("org.mpris.MediaPlayer2.Player.Seek", "int64:9223372036854775807");
  EXPECT_TRUE(playerctl_says("status", "Playing"));

  run_command("playerctl --player=tunewell position 3");
  run_command("playerctl --player=tunewell stop");
  EXPECT_TRUE(playerctl_says("status", "Stopped"));
  // Stop resets the reported position to 0.
  EXPECT_EQ(number_of(playerctl("position")), 0.0);
  run_command("playerctl --player=tunewell play");
  EXPECT_TRUE(playerctl_says("status", "Playing"));
  EXPECT_LT(player_position(), 2.0) << "play after stop did not start from the top";

  EXPECT_EQ(playerctl("loop"), "Playlist") << "the list repeats unless asked otherwise";
  EXPECT_EQ(playerctl("shuffle"), "Off");
  // One track repeating plays it again at its end.
  run_command("playerctl --player=tunewell loop Track");
  ASSERT_TRUE(playerctl_says("loop", "Track"));
  // 5.5 s into the 6.5 s track leaves about 1 s, so within 8 s a repeat shows as a position back
  // between 0 and 2 s.
  run_command("playerctl --player=tunewell position 5.5");
  EXPECT_TRUE(poll_until([] { return player_position() > 0.0 && player_position() < 2.0; }, 8s))
      << "not played again: " << player_position();
  EXPECT_EQ(playerctl("status"), "Playing");
  // Without repeat, the last track's end stops.
  run_command("playerctl --player=tunewell loop None");
  ASSERT_TRUE(playerctl_says("loop", "None"));
  run_command("playerctl --player=tunewell position 5.5");
  EXPECT_TRUE(playerctl_says("status", "Stopped", 8s)) << playerctl("status");
  run_command("playerctl --player=tunewell shuffle On");
  ASSERT_TRUE(playerctl_says("shuffle", "On"));

  // Both come back with the next start.
  call_player("org.mpris.MediaPlayer2.Quit", "");
  ASSERT_EQ(player_->wait_exit(20s), std::optional<int>(0));
  ASSERT_NO_FATAL_FAILURE(start_player());
  ASSERT_TRUE(wait_on_bus());
  EXPECT_EQ(playerctl("loop"), "None");
  EXPECT_EQ(playerctl("shuffle"), "On");
}

TEST_F(DesktopTest, ANewTrackIsToldOnceInANotificationUnlessTheWindowIsActive) {
  const std::filesystem::path log = scratch() / "notifications.log";
  // The recorder writes one line once it is ready and one per notice, so notices() subtracts that
  // first line.
  HelperProcess recorder({NOTIFICATION_RECORDER, log.string()});
  ASSERT_TRUE(poll_until([&] { return !lines_of(log).empty(); }, 10s)) << "no recorder";
  ASSERT_NO_FATAL_FAILURE(start_player({library_file(kHarborOne), library_file(kNightSignal)}));
  ASSERT_TRUE(wait_on_bus());
  ASSERT_TRUE(playerctl_says("status", "Playing"));
  // Clicks minimise again up to 6 s, waiting 1 s after each click, because a single click can go
  // unseen.
  const auto hide = [&] {
    return poll_until(
        [&] {
          click(on_main(mw::kMinimiseLabel));
          return poll_until([&] { return !window_viewable(main_window_); }, 1s);
        },
        6s, 0ms);
  };
  const auto notices = [&] { return lines_of(log).size() - 1; };
  ASSERT_TRUE(hide());

  // Each new track: one notice with its title and singer, replacing the last.
  run_command("playerctl --player=tunewell next");
  ASSERT_TRUE(poll_until([&] { return notices() == 1; }, 10s)) << notices();
  // The first notice replaces nothing (0); the second carries replaces=1, so it takes the first
  // one's place.
  EXPECT_EQ(lines_of(log)[1],
            "replaces=0 summary=" + kNightSignal.name + " body=" + kNightSignal.artist + " image=");
  run_command("playerctl --player=tunewell next");
  ASSERT_TRUE(poll_until([&] { return notices() == 2; }, 10s)) << notices();
  EXPECT_EQ(lines_of(log)[2], "replaces=1 summary=" + kHarborOne.name + " body= image=");

  // None while the window is the active one: the next notice after it is
  // for the track after that.
  call_player("org.mpris.MediaPlayer2.Raise", "");
  ASSERT_TRUE(poll_until([&] { return window_viewable(main_window_); }, 5s));
  // Raise only maps the window; xdotool --sync makes it the active one before the skip.
  run_command("xdotool windowactivate --sync " + std::to_string(main_window_) + " 2>/dev/null");
  run_command("playerctl --player=tunewell next");
  ASSERT_TRUE(playerctl_says("metadata xesam:title", kNightSignal.name));
  // Played on past the moment a notice would have gone.
  ASSERT_TRUE(poll_until([] { return player_position() > 1.0; }, 10s));
  ASSERT_TRUE(hide());
  run_command("playerctl --player=tunewell next");
  ASSERT_TRUE(playerctl_says("metadata xesam:title", kHarborOne.name));
  ASSERT_TRUE(poll_until(
      [&] {
        return notices() >= 3 &&
               lines_of(log).back().find("summary=" + kHarborOne.name) != std::string::npos;
      },
      10s))
      << notices();
  // Exactly three notices: the track played while the window was active added none.
  EXPECT_EQ(notices(), 3u) << "a notice while the window was active";
}

TEST_F(DesktopTest, SecondLaunchRaisesTheFirstAndPlaysItsFile) {
  ASSERT_NO_FATAL_FAILURE(start_player());
  click(on_main(mw::kMinimiseLabel));
  ASSERT_TRUE(poll_until([&] { return !window_viewable(main_window_); }, 5s));

  // The second launch must hand over its file and exit with 0 within 15 s.
  auto second = launch_again({library_file(kHarborOne)});
  const auto status = second->wait_exit(15s);
  ASSERT_TRUE(status) << "the second launch still runs:\n" << second->output();
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(poll_until([&] { return window_viewable(main_window_); }, 5s))
      << "the first player did not come back";
  ASSERT_TRUE(stream_is(false, 10s)) << "the handed file does not play";
  EXPECT_TRUE(playerctl_says("metadata xesam:title", kHarborOne.name));
  // The file must be open in the first player's process, so the first player is the one playing
  // it.
  const auto files = open_files(player_->pid());
  EXPECT_NE(std::find(files.begin(), files.end(), library() / kHarborOne.file), files.end())
      << "the player does not read the handed file";

  // The desktop entry's actions: commands for the running player, which
  // stays where it is (hidden here) while it carries them out. A click just
  // after the window came forward may go unseen; a user clicks again.
  ASSERT_TRUE(poll_until(
      [&] {
        click(on_main(mw::kMinimiseLabel));
        return poll_until([&] { return !window_viewable(main_window_); }, 1s);
      },
      6s, 0ms));
  struct Command {
    std::string option, status;
  };
  // Order matters: the first play-pause pauses, the second resumes, and stop ends.
  for (const Command& c : std::vector<Command>{
           {"--play-pause", "Paused"}, {"--play-pause", "Playing"}, {"--stop", "Stopped"}}) {
    auto action = launch_again({c.option});
    const auto ended = action->wait_exit(15s);
    ASSERT_TRUE(ended) << c.option << " still runs:\n" << action->output();
    EXPECT_EQ(*ended, 0);
    EXPECT_TRUE(playerctl_says("status", c.status)) << c.option << ": " << playerctl("status");
  }
  // None of the commands may bring the hidden window back.
  EXPECT_FALSE(window_viewable(main_window_)) << "a command brought the window forward";
}

TEST_F(DesktopTest, WithoutASessionBusItPlaysSilentlyAndStillTakesLaterLaunches) {
  const std::string bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Points the bus address at a socket path that does not exist in the scratch folder.
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (scratch() / "no-bus").string()).c_str(), 1);
  // Not wrapped in ASSERT so the real address is restored before any fatal check; HasFatalFailure
  // is tested afterwards.
  start_player({library_file(kHarborOne)});
  auto second = launch_again({library_file(kHarborTwo)});
  const auto status = second->wait_exit(15s);
  // Restored before playerctl runs below, so the check looks on the real bus.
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
  // Lowercased so any spelling of "dbus" in the player's output counts as a complaint about the
  // missing bus.
  for (char& c : log) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(log.find("dbus"), std::string::npos) << player_->output();
}

TEST_F(DesktopTest, TrayMenuPausesHidesAndQuits) {
  ASSERT_NO_FATAL_FAILURE(require_tray());
  // require_tray may skip the test without a tray; nothing else runs then.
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
  // Nothing is highlighted on opening, so one Down reaches the first item: Down Down is
  // play/pause, Down Return hides or shows, and Up wraps to quit.
  ASSERT_NO_FATAL_FAILURE(choose("Down Down Return"));
  EXPECT_TRUE(stream_is(true, 5s)) << "Play/Pause did not pause";
  ASSERT_NO_FATAL_FAILURE(choose("Down Return"));
  EXPECT_TRUE(poll_until([&] { return !window_viewable(main_window_); }, 5s)) << "not hidden";
  ASSERT_NO_FATAL_FAILURE(choose("Down Return"));
  EXPECT_TRUE(poll_until([&] { return window_viewable(main_window_); }, 5s)) << "not shown";
  ASSERT_NO_FATAL_FAILURE(choose("Up Return"));
  // Quit from the menu must end the process with exit code 0 within 20 s.
  const auto status = player_->wait_exit(20s);
  ASSERT_TRUE(status) << "Quit did not end the player";
  EXPECT_EQ(*status, 0);
}

}  // namespace
}  // namespace e2e
