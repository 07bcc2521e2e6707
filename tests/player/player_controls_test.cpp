// The player bar through the real main window, with real MP3 files played into
// the test sound server: play, pause and continue on both pages, next and
// previous, the play tick and the end of a track, seeking, the volume.
#include <cmath>
#include <filesystem>
#include <regex>

#include "catalogue/online_play.h"
#include "media/media_player.h"
#include "media/media_support.h"
#include "player/player_controls.h"
#include "player_window.h"
#include "shell/application.h"
#include "support/app_environment.h"
#include "support/recording_server.h"

namespace player_test {
namespace {

namespace fs = std::filesystem;
namespace u = shell::units;
using shell::Prop;
using testing_support::TempDir;

// Each test plays real MP3 files into the test sound server, which SetUp requires before anything
// starts.
class PlayerControlsTest : public PlayerWindowTest {
 protected:
  void SetUp() override { REQUIRE_SOUND_SERVER(); }

  // Real tracks (UTF-8 names without ".mp3", lengths in ms) in `music`, then start-up.
  void start_with(const std::vector<std::pair<std::string, int>>& tracks) {
    // Writes each track as a real MP3 of the given length, then starts the window on the folder,
    // so the list is read at start-up.
    for (const auto& [name, ms] : tracks) make_mp3(music.path(), name + ".mp3", ms);
    start(music.str());
  }
  // The list shows entries in its own sorted order, so tests look an entry up by its text instead
  // of assuming where it stands. A missing text fails the test.
  int index_of(const std::string& text) const {
    auto all = entries(u::kLocalList);
    auto it = std::find(all.begin(), all.end(), text);
    EXPECT_NE(it, all.end()) << text;
    return static_cast<int>(it - all.begin());
  }
  int selected() const { return static_cast<int>(number(u::kLocalList, Prop::current_index)); }
  media::MediaPlayer& media() { return ui->media_player(u::kMediaPlayer); }
  // The medium's file as UTF-8, or "" when nothing is open.
  std::string playing() { return utf8(media().file()); }
  std::string track(const std::string& name) const { return music.str() + "/" + name + ".mp3"; }
  // Plays from `seconds` with the seek bar, then pauses: a position that stays put.
  void hold_at(long long seconds) {
    move_bar(u::kSeekBar, seconds);
    if (playback() == core::Playback::playing) play_pause_continue();
    ASSERT_EQ(playback(), core::Playback::paused);
  }

  // Holds the tracks for the whole test; start_with and track() both name files inside it.
  TempDir music;
};

// With an empty list, play opens the folder chooser, whose answer is given as GBK. The list fills,
// but nothing starts and the state stays stopped, with the pause button shown.
TEST_F(PlayerControlsTest, PlayWithAnEmptyListOpensTheChooser) {
  TempDir empty;
  make_mp3(music.path(), "first.mp3", 3000);
  start(empty.str());
  dialogs.folder_answers = {gbk(music.str())};
  click(u::kPlayButton);
  ASSERT_FALSE(dialogs.calls.empty());
  EXPECT_EQ(dialogs.calls[0].kind, "choose_folder");
  EXPECT_EQ(entries(u::kLocalList), std::vector<std::string>{"first"});
  EXPECT_EQ(playing(), "") << "nothing plays";
  EXPECT_EQ(playback(), core::Playback::stopped);
  EXPECT_TRUE(visible(u::kPauseButton));
  EXPECT_FALSE(visible(u::kPlayButton));

  // The pause button now starts entry 0 and gives way to the play button.
  click(u::kPauseButton);
  EXPECT_EQ(playing(), track("first"));
  EXPECT_FALSE(media().paused());
  EXPECT_EQ(selected(), 0);
  EXPECT_EQ(playback(), core::Playback::playing);
  EXPECT_EQ(caption(u::kNowPlayingLabel), "正在播放：first");
  EXPECT_TRUE(visible(u::kPlayButton));
  EXPECT_FALSE(visible(u::kPauseButton));
}

// The 4500 ms track gives both bars a maximum of 4: whole seconds, rounded down. The play timer
// ticks every 1000 ms.
TEST_F(PlayerControlsTest, PauseAndContinueOnTheLocalList) {
  start_with({{"甲 - 歌手", 4500}, {"乙", 3000}});
  const int first = index_of("甲 - 歌手");
  double_click_entry(first);
  EXPECT_EQ(playing(), track("甲 - 歌手"));
  EXPECT_EQ(playback(), core::Playback::playing);
  EXPECT_EQ(caption(u::kNowPlayingLabel), "正在播放：甲 - 歌手");
  EXPECT_TRUE(visible(u::kPauseButton));
  EXPECT_FALSE(visible(u::kPlayButton));
  EXPECT_EQ(number(u::kPlayTimer, Prop::interval), 1000);
  EXPECT_EQ(number(u::kSeekBar, Prop::maximum), 4);
  EXPECT_EQ(number(u::kProgressBar, Prop::maximum), 4);

  // The lyric window is hidden first, so that showing it on the press can be seen.
  ui->set_flag(u::kLyricWindow, Prop::visible, false);
  click(u::kPauseButton);
  EXPECT_TRUE(media().paused());
  EXPECT_EQ(playback(), core::Playback::paused);
  EXPECT_EQ(caption(u::kNowPlayingLabel), "暂停播放：甲 - 歌手");
  EXPECT_TRUE(visible(u::kPlayButton));
  EXPECT_FALSE(visible(u::kPauseButton));
  EXPECT_TRUE(visible(u::kLyricWindow)) << "every press on the local page shows the lyric window";

  click(u::kPlayButton);
  EXPECT_FALSE(media().paused());
  EXPECT_EQ(playing(), track("甲 - 歌手"));
  EXPECT_EQ(playback(), core::Playback::playing);
  EXPECT_EQ(caption(u::kNowPlayingLabel), "正在播放：甲 - 歌手");
  EXPECT_TRUE(visible(u::kPauseButton));

  // The hidden state button pauses without touching the picture buttons.
  play_pause_continue();
  EXPECT_TRUE(media().paused());
  EXPECT_EQ(playback(), core::Playback::paused);
  EXPECT_TRUE(visible(u::kPauseButton));
  EXPECT_FALSE(visible(u::kPlayButton));
}

// With -2 a step keeps the selection the previous step left; with -1 it clears it first. Next with
// no selection goes to entry 0, and previous with none goes to the last.
TEST_F(PlayerControlsTest, NextAndPreviousWrapAround) {
  start_with({{"a", 3000}, {"b", 3000}, {"c", 3000}});
  const std::vector<std::string> names = entries(u::kLocalList);
  struct Step {
    const char* what;
    int select_first;  // entry to select before the press; -2 leaves it
    shell::UnitRef button;
    int expected;
  };
  const std::vector<Step> steps = {
      {"next with nothing selected", -2, u::kNextButton, 0},
      {"next", -2, u::kNextButton, 1},
      {"next", -2, u::kNextButton, 2},
      {"next on the last wraps", -2, u::kNextButton, 0},
      {"previous on the first wraps", -2, u::kPreviousButton, 2},
      {"previous", -2, u::kPreviousButton, 1},
      {"previous with nothing selected", -1, u::kPreviousButton, 2},
      {"next with nothing selected again", -1, u::kNextButton, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.select_first != -2) select_entry(s.select_first);
    // Each press starts from the play button shown, so every step checks that starting swaps it
    // for the pause button.
    ui->set_flag(u::kPauseButton, Prop::visible, false);
    ui->set_flag(u::kPlayButton, Prop::visible, true);
    click(s.button);
    EXPECT_EQ(selected(), s.expected);
    // Each entry's value minus one is its index into paths(), so this is the file the selected
    // entry names.
    EXPECT_EQ(playing(), paths()[static_cast<std::size_t>(values(u::kLocalList)[s.expected] - 1)]);
    EXPECT_EQ(caption(u::kNowPlayingLabel), "正在播放：" + names[s.expected]);
    EXPECT_EQ(playback(), core::Playback::playing);
    EXPECT_TRUE(visible(u::kPauseButton));
    EXPECT_FALSE(visible(u::kPlayButton));
  }
}

TEST_F(PlayerControlsTest, EmptyListsChangeNothing) {
  TempDir empty;
  start(empty.str());
  for (int page : {0, 1}) {
    show_page(page);
    for (shell::UnitRef button : {u::kNextButton, u::kPreviousButton}) {
      click(button);
      EXPECT_EQ(playback(), core::Playback::stopped);
      EXPECT_TRUE(visible(u::kPlayButton));
      EXPECT_FALSE(visible(u::kPauseButton));
      EXPECT_EQ(playing(), "");
    }
  }
  // Neither page's next or previous opens a dialog when its list is empty.
  EXPECT_TRUE(dialogs.calls.empty());
}

// "bad" holds text, not sound, and sorts before "good". It starts with bar maxima of 0. The first
// tick shows zero times and a position of -1, then moves on to the next entry, whose 3000 ms gives
// a maximum of 3.
TEST_F(PlayerControlsTest, AnEntryThatCannotPlayIsSkippedAfterOneTick) {
  testing_support::write_file(music.path() / "bad.mp3", "this is no sound at all");
  start_with({{"good", 3000}});
  double_click_entry(index_of("bad"));
  EXPECT_EQ(playback(), core::Playback::playing);
  EXPECT_EQ(number(u::kSeekBar, Prop::maximum), 0);
  EXPECT_EQ(number(u::kProgressBar, Prop::maximum), 0);
  tick(u::kPlayTimer);
  EXPECT_EQ(caption(u::kTimeLabel), "00:00/00:00");
  EXPECT_EQ(position_second(), -1);
  EXPECT_EQ(selected(), index_of("good"));
  EXPECT_EQ(playing(), track("good"));
  EXPECT_EQ(number(u::kProgressBar, Prop::maximum), 3);
}

// The interval is set to 0 so that only the test's ticks run. A length of 0 on the first tick is
// not taken as unplayable, and the track stays. The loop waits at most 100 × 50 ms for the medium
// to learn the length.
TEST_F(PlayerControlsTest, ATrackWhoseLengthComesLateIsNotSkipped) {
  make_mp3_without_length_header(music.path(), "late.mp3", 4000);
  start_with({{"other", 3000}});
  const int late = index_of("late");
  double_click_entry(late);
  ui->set_number(u::kPlayTimer, Prop::interval, 0);  // only the test's ticks
  ASSERT_EQ(number(u::kProgressBar, Prop::maximum), 0) << "no length known at the start";
  tick(u::kPlayTimer);
  EXPECT_EQ(selected(), late) << "not taken for an entry that cannot play";
  EXPECT_EQ(playing(), track("late"));

  // Hang guard only: the medium learns the length once some of it has played.
  for (int i = 0; i < 100 && media().length_seconds() == 0; ++i)
    testing_support::process_events(50);
  const long long length = media().length_seconds();  // estimated: 3 or 4
  ASSERT_GE(length, 3);
  tick(u::kPlayTimer);
  EXPECT_EQ(selected(), late);
  EXPECT_EQ(number(u::kSeekBar, Prop::maximum), length);
  EXPECT_EQ(number(u::kProgressBar, Prop::maximum), length);
  // Dropping the first five characters ("MM:SS") leaves "/00:0N", where N is the learned length.
  EXPECT_EQ(caption(u::kTimeLabel).substr(5), "/00:0" + std::to_string(length));
}

// A 500 ms track never shows a whole second. With kTicksToLearnTheLength = N, N - 1 ticks keep it
// and the Nth moves on. Starting "bleep" restarts the count, so its own N - 1 ticks keep it again.
TEST_F(PlayerControlsTest, ATrackShorterThanASecondEndsAfterAFewTicks) {
  make_mp3(music.path(), "blip.mp3", 500);
  make_mp3(music.path(), "bleep.mp3", 500);
  start_with({{"other", 3000}});
  const int blip = index_of("blip"), bleep = index_of("bleep");
  double_click_entry(blip);
  ui->set_number(u::kPlayTimer, Prop::interval, 0);  // only the test's ticks
  for (int i = 1; i < player::PlayTimer::kTicksToLearnTheLength; ++i) tick(u::kPlayTimer);
  ASSERT_EQ(selected(), blip);

  // Another track gets ticks of its own.
  double_click_entry(bleep);
  for (int i = 1; i < player::PlayTimer::kTicksToLearnTheLength; ++i) {
    tick(u::kPlayTimer);
    EXPECT_EQ(selected(), bleep) << "tick " << i;
  }
  tick(u::kPlayTimer);
  EXPECT_NE(selected(), bleep);
  EXPECT_NE(playing(), track("bleep"));
}

// The 4500 ms track has a maximum of 4. Seeking while paused plays the medium from that point, but
// the state and the buttons still say paused.
TEST_F(PlayerControlsTest, TickSeekAndTheEndOfATrack) {
  start_with({{"one", 4500}, {"two", 3000}});
  const int one = index_of("one");
  double_click_entry(one);
  click(u::kPauseButton);
  ASSERT_EQ(playback(), core::Playback::paused);

  // Seeking while paused plays from there; state and buttons stay.
  move_bar(u::kSeekBar, 2);
  EXPECT_FALSE(media().paused());
  EXPECT_GE(media().position_ms(), 2000);
  EXPECT_EQ(playback(), core::Playback::paused);
  EXPECT_TRUE(visible(u::kPlayButton));
  EXPECT_FALSE(visible(u::kPauseButton));
  play_pause_continue();  // "继续": plays on from here
  EXPECT_EQ(playback(), core::Playback::playing);
  play_pause_continue();  // and holds
  ASSERT_TRUE(media().paused());

  tick(u::kPlayTimer);
  EXPECT_EQ(caption(u::kTimeLabel), "00:02/00:04");
  EXPECT_EQ(position_second(), 2);
  EXPECT_EQ(number(u::kProgressBar, Prop::position), 2);
  EXPECT_EQ(selected(), one);

  // At the bar's maximum the next entry starts.
  move_bar(u::kSeekBar, 4);
  tick(u::kPlayTimer);
  EXPECT_EQ(selected(), index_of("two"));
  EXPECT_EQ(playing(), track("two"));
  EXPECT_EQ(playback(), core::Playback::playing);
  EXPECT_EQ(number(u::kProgressBar, Prop::maximum), 3);
}

// "long" is sought to 5 s. Next must reset the seek bar to 0: a leftover 5 would be past the
// 3-second maximum of "short", and the tick would skip it.
TEST_F(PlayerControlsTest, ASeekFarIntoOneTrackDoesNotSkipAShorterNextOne) {
  start_with({{"long", 6000}, {"short", 3000}});
  double_click_entry(index_of("long"));
  move_bar(u::kSeekBar, 5);
  ASSERT_GE(media().position_ms(), 5000);

  click(u::kNextButton);
  ASSERT_EQ(playing(), track("short"));
  EXPECT_EQ(number(u::kSeekBar, Prop::position), 0);
  EXPECT_LT(media().position_ms(), 1000);
  tick(u::kPlayTimer);
  EXPECT_EQ(playing(), track("short")) << "the shorter track was skipped";
}

// A 3500 ms track has a maximum of 3, so seeking to 3 reaches the end. With one entry, the next
// entry is the same one, and it restarts from the beginning.
TEST_F(PlayerControlsTest, AListOfOneEntryReplaysItAtItsEnd) {
  start_with({{"only", 3500}});
  double_click_entry(0);
  move_bar(u::kSeekBar, 3);
  EXPECT_GE(media().position_ms(), 3000);
  tick(u::kPlayTimer);
  EXPECT_EQ(playing(), track("only"));
  EXPECT_LT(media().position_ms(), 3000) << "started again from the beginning";
  EXPECT_EQ(selected(), 0);
}

// Clearing closes the medium (position -1) and empties the list and labels, but the playback state
// stays "playing".
TEST_F(PlayerControlsTest, ClearingWhilePlayingKeepsTheState) {
  start_with({{"one", 4000}});
  double_click_entry(0);
  move_bar(u::kSeekBar, 2);
  ui->raise(u::kMenuClear, shell::kMenuSelected);
  EXPECT_EQ(media().position_ms(), -1) << "the medium is closed";
  EXPECT_EQ(number(u::kSeekBar, Prop::position), 0);
  EXPECT_TRUE(entries(u::kLocalList).empty());
  EXPECT_EQ(caption(u::kNowPlayingLabel), "欢迎使用");
  EXPECT_EQ(caption(u::kTimeLabel), "");
  EXPECT_EQ(caption(u::kLyricLabel), "");
  EXPECT_EQ(playback(), core::Playback::playing);
  EXPECT_TRUE(visible(u::kPauseButton));

  tick(u::kPlayTimer);
  EXPECT_EQ(caption(u::kTimeLabel), "00:00/00:00");
  EXPECT_EQ(position_second(), -1);

  // The state still says "playing": a press pauses nothing, the next plays nothing.
  dialogs.file_answers = {gbk(track("one"))};
  ui->raise(u::kMenuAddSong, shell::kMenuSelected);
  select_entry(0);
  play_pause_continue();
  EXPECT_EQ(caption(u::kNowPlayingLabel), "暂停播放：one");
  EXPECT_EQ(playback(), core::Playback::paused);
  play_pause_continue();
  EXPECT_EQ(playback(), core::Playback::playing);
  EXPECT_EQ(media().position_ms(), -1);
  double_click_entry(0);
  EXPECT_EQ(playing(), track("one"));
  EXPECT_GE(media().position_ms(), 0);
}

// The play queue on page 1: rows resolved at a catalogue on 127.0.0.1 whose
// links point at MP3 files served by a second local server.
TEST_F(PlayerControlsTest, TheQueuePageSharesTheState) {
  // Serves r1.mp3 and r2.mp3, each a 4000 ms MP3, as audio/mpeg.
  media_test::FileServer files;
  TempDir served;
  for (const char* rid : {"r1", "r2"})
    files.add(std::string("/") + rid + ".mp3",
              testing_support::read_file(make_mp3(served.path(), std::string(rid) + ".mp3", 4000)),
              "audio/mpeg");
  testing_support::RecordingServer catalogue;
  // The rid is whatever follows "rid=". An empty rid gets an empty link; any other rid gets the
  // file server's URL for "<rid>.mp3".
  catalogue.set_handler([&files](const testing_support::RecordedRequest& r) {
    std::string rid = r.target().substr(r.target().find("rid=") + 4);
    if (rid.empty()) return testing_support::Reply::text(R"({"code":200,"data":""})");
    return testing_support::Reply::text(R"({"code":200,"data":")" + files.url("/" + rid + ".mp3") +
                                        R"("})");
  });
  start_with({{"本地 - 歌", 4000}});
  // The catalogue address is set after start-up, before any queue row is resolved.
  setenv("TUNEWELL_CATALOGUE_BASE", catalogue.base_url().c_str(), 1);
  // Collects the rid of each link request; 20 is the length of "/api/music/link?rid=".
  auto rids_asked = [&] {
    std::vector<std::string> rids;
    for (const auto& r : catalogue.requests())
      if (r.target().rfind("/api/music/link?rid=", 0) == 0) rids.push_back(r.target().substr(20));
    return rids;
  };

  // An empty queue: play selects nothing and asks for the link of an empty id.
  show_page(1);
  // An empty queue still sends one link request, with an empty rid, and nothing plays.
  click(u::kPlayButton);
  EXPECT_EQ(rids_asked(), std::vector<std::string>{""});
  EXPECT_EQ(playing(), "");
  catalogue.clear_requests();

  for (const auto& [rid, song] : std::vector<std::pair<std::string, std::string>>{
           {"r1", "第一首 - 歌手"}, {"r2", "第二首 - 歌手"}}) {
    catalogue::enqueue(*ui, state, {rid, song, "", "", ""});
  }
  // No row is selected, so starting picks row 0, resolves r1 and plays its link.
  ui->set_number(u::kQueueList, Prop::current_index, -1);
  click(u::kPauseButton);  // the pause button shows: play with no row selected
  EXPECT_EQ(number(u::kQueueList, Prop::current_index), 0);
  EXPECT_EQ(playing(), files.url("/r1.mp3"));
  EXPECT_EQ(playback(), core::Playback::playing);
  EXPECT_EQ(caption(u::kNowPlayingLabel), "正在播放：第一首 - 歌手");
  EXPECT_TRUE(visible(u::kPlayButton)) << "the pressed button swaps after the start";

  click(u::kPlayButton);
  EXPECT_TRUE(media().paused());
  EXPECT_EQ(playback(), core::Playback::paused);
  EXPECT_EQ(caption(u::kNowPlayingLabel), "暂停播放：第一首 - 歌手");

  // Continued from the local page, the queue track goes on and the text names it.
  show_page(0);
  select_entry(0);
  // From the local page the press continues the paused queue track: the state is shared, not kept
  // per page.
  click(u::kPauseButton);
  EXPECT_FALSE(media().paused());
  EXPECT_EQ(playing(), files.url("/r1.mp3"));
  EXPECT_EQ(playback(), core::Playback::playing);
  EXPECT_EQ(caption(u::kNowPlayingLabel), "正在播放：第一首 - 歌手");

  // Next and previous wrap on the queue too.
  show_page(1);
  catalogue.clear_requests();
  // Next goes to r2, then wraps to r1; previous goes back to r2. Previous with no row selected
  // goes to the last row, r2 again, so four requests are made.
  click(u::kNextButton);
  click(u::kNextButton);
  click(u::kPreviousButton);
  ui->set_number(u::kQueueList, Prop::current_index, -1);
  click(u::kPreviousButton);
  EXPECT_EQ(rids_asked(), (std::vector<std::string>{"r2", "r1", "r2", "r2"}));
  EXPECT_EQ(number(u::kQueueList, Prop::current_index), 1);
  EXPECT_EQ(playing(), files.url("/r2.mp3"));
  EXPECT_TRUE(visible(u::kPauseButton));
}

// The volume against a sound server of the test's own, whose sink it may change.
TEST_F(PlayerControlsTest, NamesListSortedAndANameThatIsNoTextStillPlays) {
  // Names are sorted by their leading number: 1, 2, 10, then "bad". The byte \xff is not UTF-8 and
  // is shown as U+FFFD.
  start_with({{"10 - ten", 2500}, {"2 - two", 2500}, {"bad \xff name", 2500}, {"1 - one", 2500}});
  // The lyric file carries the same raw bytes in its name as the track.
  testing_support::write_file(music.path() / "bad \xff name.lrc", "[00:01.00]raw bytes\n");
  ASSERT_EQ(entries(u::kLocalList),
            (std::vector<std::string>{"1 - one", "2 - two", "10 - ten", "bad \uFFFD name"}));
  double_click_entry(3);
  tick(u::kPlayTimer);
  EXPECT_EQ(selected(), 3) << "the entry plays, it is not skipped as unplayable";
  EXPECT_GE(media().position_ms(), 0);
  // 2500 ms gives a maximum of 2, so the file really played and was not skipped.
  EXPECT_EQ(number(u::kSeekBar, Prop::maximum), 2);
  EXPECT_EQ(caption(u::kNowPlayingLabel), "正在播放：bad \uFFFD name");
  // Paused at 1 s, the play tick stores the position and the lyric timer shows the line stamped
  // 00:01.00.
  hold_at(1);
  tick(u::kPlayTimer);
  tick(u::kLyricSecondsTimer);
  EXPECT_EQ(caption(u::kLyricLabel), "raw bytes\n") << "its lyric file is found by the same bytes";
}

// The test plays from 2 s. Two presses on the singer picture are expected to leave the window 872
// wide, with neither the seek bar nor the medium's position moved.
TEST_F(PlayerControlsTest, CompactWidthAndBackLeaveThePositionAlone) {
  start_with({{"long", 30000}});
  double_click_entry(0);
  hold_at(2);
  tick(u::kPlayTimer);
  ASSERT_EQ(position_second(), 2);
  play_pause_continue();  // playing again, as a user listens
  ASSERT_EQ(playback(), core::Playback::playing);
  for (int press = 0; press < 2; ++press) {
    ui->raise(u::kSingerPicture, shell::kLeftDown, {5, 5, 0});
    testing_support::process_events();
  }
  ASSERT_EQ(number(u::kMainWindow, Prop::width), 872);
  EXPECT_EQ(number(u::kSeekBar, Prop::position), 2) << "the seek bar stays where it was";
  // The track plays on during the presses, so 1000 ms is allowed either way.
  EXPECT_NEAR(media().position_ms(), 2000, 1000);
  tick(u::kPlayTimer);
  EXPECT_EQ(position_second(), 2);
}

// The slider is the player's own stream volume, in percent, on every track
// it opens; the output device keeps its volume whatever the slider does. Mute
// and unmute come back to the level the slider had.
TEST_F(PlayerControlsTest, VolumeSliderAndMuteButtonActOnThePlayersOwnStream) {
  // A private server with one null sink named "speakers". PULSE_SERVER points the player at it for
  // this test's scope.
  media_test::PrivateSoundServer server({"module-null-sink sink_name=speakers"});
  media_test::ScopedEnv address("PULSE_SERVER", server.address());
  start_with({{"one", 30000}, {"two", 30000}});
  // The sink is set to 30% so the last check can show the slider never touched it.
  media_test::pactl({"-s", server.address(), "set-sink-volume", "speakers", "30%"});
  // Lists the given pactl objects, takes the first front-left percentage matched, and returns -1
  // when there is none.
  const auto percent = [&](const char* what, const char* pattern) {
    std::string out;
    media_test::pactl({"-s", server.address(), "list", what}, &out);
    std::smatch m;
    return std::regex_search(out, m, std::regex(pattern)) ? std::stoi(m[1]) : -1;
  };
  const auto sink = [&] { return percent("sinks", R"(Volume: front-left: \d+ /\s*(\d+)%)"); };
  // The sound server takes a stream's volume a moment after it is set.
  const auto stream = [&] {
    return percent("sink-inputs", R"(Volume: front-left: \d+ /\s*(\d+)%)");
  };
  EXPECT_EQ(number(u::kVolumeBar, Prop::maximum), 100);
  double_click_entry(0);
  move_bar(u::kVolumeBar, 60);
  // Waits because the stream's volume is seen only a moment after the slider moves.
  EXPECT_TRUE(media_test::wait_for([&] { return stream() == 60; })) << stream() << " %";
  EXPECT_FALSE(ui->flag(u::kVolumeButton, Prop::pressed));

  // A press mutes: the slider goes to 0 and the button stays pressed. The next press brings back
  // 60, the level from before.
  click(u::kVolumeButton);  // pressed: muted
  EXPECT_EQ(number(u::kVolumeBar, Prop::position), 0);
  EXPECT_TRUE(media_test::wait_for([&] { return stream() == 0; })) << stream() << " %";
  EXPECT_TRUE(ui->flag(u::kVolumeButton, Prop::pressed));
  click(u::kVolumeButton);  // released: the level from before
  EXPECT_EQ(number(u::kVolumeBar, Prop::position), 60);
  EXPECT_TRUE(media_test::wait_for([&] { return stream() == 60; })) << stream() << " %";

  // The next track opens at the slider's level.
  double_click_entry(1);
  EXPECT_TRUE(media_test::wait_for([&] { return stream() == 60; })) << stream() << " %";
  move_bar(u::kVolumeBar, 0);
  // A slider at 0 alone is enough to show the button pressed.
  EXPECT_TRUE(ui->flag(u::kVolumeButton, Prop::pressed)) << "0 shows muted";
  EXPECT_EQ(sink(), 30) << "the output device's volume never changes";
  // The fixture's window outlives this scope, so the medium is closed while this test's sound
  // server still runs.
  media().close();
}

}  // namespace
}  // namespace player_test
