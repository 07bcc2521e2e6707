// The lyric window's line through the real main window: lyric files beside real
// MP3 files played into the test sound server, both matching rules on their
// timers, and the lyric path and GBK lyric files as they are mended.
#include <filesystem>

#include "media/media_player.h"
#include "media/media_support.h"
#include "player_window.h"

namespace player_test {
namespace {

namespace fs = std::filesystem;
namespace u = shell::units;
using shell::Prop;
using testing_support::TempDir;
using testing_support::write_file;

class LyricDisplayTest : public PlayerWindowTest {
 protected:
  void SetUp() override { REQUIRE_SOUND_SERVER(); }

  int index_of(const std::string& text) const {
    auto all = entries(u::kLocalList);
    auto it = std::find(all.begin(), all.end(), text);
    EXPECT_NE(it, all.end()) << text;
    return static_cast<int>(it - all.begin());
  }
  // Plays from `seconds` with the seek bar, pauses there, and lets the play
  // timer and then `lyric_timer` tick once.
  void show_at(long long seconds, shell::UnitRef lyric_timer) {
    // The bar keeps its place from track to track; only a change seeks.
    if (number(u::kSeekBar, Prop::position) == seconds) move_bar(u::kSeekBar, seconds + 1);
    move_bar(u::kSeekBar, seconds);
    // A seek plays on whatever the state says; bring the state to "暂停", then pause.
    if (state_caption() == "继续") click(u::kStateButton);
    click(u::kStateButton);
    ASSERT_EQ(state_caption(), "继续");
    ASSERT_TRUE(ui->media_player(u::kMediaPlayer).paused());
    tick(u::kPlayTimer);
    tick(lyric_timer);
  }
  std::vector<std::string> pieces() const {
    std::vector<std::string> out;
    for (const std::string& p : state.lyric_pieces.items()) out.push_back(utf8(p));
    return out;
  }
  long long interval(shell::UnitRef timer) const { return number(timer, Prop::interval); }

  TempDir music;
};

const std::string kCommonLayout =
    "[ti:歌名]\r\n[ar:歌手]\r\n[00:01.00]第一行\r\n[00:03.00][00:05.00]第二行\r\n";

TEST_F(LyricDisplayTest, CommonLayoutFollowsMinutesAndSeconds) {
  make_mp3(music.path(), "song.mp3", 6500);
  write_file(music.path() / "song.lrc", kCommonLayout);
  start(music.str());
  double_click_entry(0);
  const std::vector<std::string> expected = {
      "",          "ti:歌名]\r\n",       "ar:歌手]\r\n", "00:01.00]第一行\r\n",
      "00:03.00]", "00:05.00]第二行\r\n"};
  EXPECT_EQ(pieces(), expected);
  EXPECT_EQ(entries(u::kLyricLinesList), expected);
  EXPECT_EQ(interval(u::kLyricMinSecTimer), 200);
  EXPECT_EQ(interval(u::kLyricSecondsTimer), 0);
  EXPECT_EQ(caption(u::kLyricLabel), "");

  show_at(1, u::kLyricMinSecTimer);
  EXPECT_EQ(caption(u::kPositionMinSecLabel), "00:01");
  EXPECT_EQ(caption(u::kLyricLabel), "第一行\r\n") << "the line keeps its line break";
  show_at(3, u::kLyricMinSecTimer);
  EXPECT_EQ(caption(u::kLyricLabel), "第一行\r\n") << "a stamp without its own text shows nothing";
  show_at(5, u::kLyricMinSecTimer);
  EXPECT_EQ(caption(u::kLyricLabel), "第二行\r\n");
  show_at(4, u::kLyricMinSecTimer);
  EXPECT_EQ(caption(u::kLyricLabel), "第二行\r\n") << "between stamps the last line stays";
  tick(u::kLyricMinSecTimer);
  EXPECT_EQ(caption(u::kLyricLabel), "第二行\r\n");
  show_at(1, u::kLyricMinSecTimer);
  EXPECT_EQ(caption(u::kLyricLabel), "第一行\r\n");
}

TEST_F(LyricDisplayTest, TheProgramsOwnLayoutFollowsWholeSeconds) {
  make_mp3(music.path(), "歌 - 手.mp3", 4500);
  write_file(music.path() / "歌 - 手.lrc", "[1.50]one[3.25]three. [3.75]three again");
  start(music.str());
  double_click_entry(0);
  EXPECT_EQ(interval(u::kLyricSecondsTimer), 200);
  EXPECT_EQ(interval(u::kLyricMinSecTimer), 0);
  show_at(1, u::kLyricSecondsTimer);
  EXPECT_EQ(caption(u::kPositionSecLabel), "1");
  EXPECT_EQ(caption(u::kLyricLabel), "one");
  show_at(3, u::kLyricSecondsTimer);
  // "three. " has a "." in its text, so only the last piece's key is 3.
  EXPECT_EQ(caption(u::kLyricLabel), "three again");
}

TEST_F(LyricDisplayTest, ArtistTagFirstSelectsTheSecondsRuleAndShowsNothing) {
  make_mp3(music.path(), "song.mp3", 3500);
  write_file(music.path() / "song.lrc",
             "[ar:歌手]\r\n[ti:歌名]\r\n[00:01.00]一\r\n[00:02.00]二\r\n");
  start(music.str());
  double_click_entry(0);
  EXPECT_EQ(interval(u::kLyricSecondsTimer), 200);
  for (long long s : {1, 2}) {
    show_at(s, u::kLyricSecondsTimer);
    EXPECT_EQ(caption(u::kLyricLabel), "");
  }
}

TEST_F(LyricDisplayTest, LyricsOfAFolderNamedMp3AndOfUpperCaseTracks) {
  fs::create_directory(music.path() / "mp3");
  make_mp3(music.path() / "mp3", "a.mp3", 3500);
  write_file(music.path() / "mp3" / "a.lrc", "[1.0]in the mp3 folder");
  make_mp3(music.path() / "mp3", "B.MP3", 3500);
  write_file(music.path() / "mp3" / "B.lrc", "[1.0]upper case track");
  make_mp3(music.path() / "mp3", "C.MP3", 3500);  // no lyric file
  start((music.path() / "mp3").string());

  struct Case {
    std::string entry;
    std::vector<std::string> pieces;
  };
  for (const Case& c : std::vector<Case>{{"a", {"", "1.0]in the mp3 folder"}},
                                         {"B.MP3", {"", "1.0]upper case track"}},
                                         {"C.MP3", {}}}) {
    SCOPED_TRACE(c.entry);
    double_click_entry(index_of(c.entry));
    EXPECT_EQ(pieces(), c.pieces) << "never the track's own bytes";
    EXPECT_EQ(entries(u::kLyricLinesList), c.pieces);
    show_at(1, u::kLyricSecondsTimer);
    EXPECT_EQ(caption(u::kLyricLabel), c.pieces.empty() ? "" : c.pieces[1].substr(4));
  }
}

TEST_F(LyricDisplayTest, GbkLyricFilesAreReadAsTheyStand) {
  make_mp3(music.path(), "gbk.mp3", 3500);
  make_mp3(music.path(), "utf8.mp3", 3500);
  write_file(music.path() / "gbk.lrc", gbk("[ti:歌]\r\n[ar:手]\r\n[00:01.00]你好，世界\r\n"));
  write_file(music.path() / "utf8.lrc", "[ti:歌]\r\n[ar:手]\r\n[00:01.00]你好，世界\r\n");
  start(music.str());
  for (const char* entry : {"gbk", "utf8"}) {
    SCOPED_TRACE(entry);
    double_click_entry(index_of(entry));
    EXPECT_EQ(interval(u::kLyricMinSecTimer), 200);
    show_at(1, u::kLyricMinSecTimer);
    EXPECT_EQ(caption(u::kLyricLabel), "你好，世界\r\n");
  }
}

TEST_F(LyricDisplayTest, ATrackWithoutLyricsDropsThePreviousOnes) {
  make_mp3(music.path(), "a-with.mp3", 3500);
  make_mp3(music.path(), "b-without.mp3", 3500);
  write_file(music.path() / "a-with.lrc", "[1.0]old line");
  start(music.str());
  double_click_entry(index_of("a-with"));
  show_at(1, u::kLyricSecondsTimer);
  ASSERT_EQ(caption(u::kLyricLabel), "old line");

  double_click_entry(index_of("b-without"));
  EXPECT_EQ(caption(u::kLyricLabel), "") << "a start clears the line";
  EXPECT_TRUE(pieces().empty());
  EXPECT_TRUE(entries(u::kLyricLinesList).empty());
  EXPECT_EQ(interval(u::kLyricSecondsTimer), 200);
  EXPECT_EQ(interval(u::kLyricMinSecTimer), 0);
  show_at(1, u::kLyricSecondsTimer);
  EXPECT_EQ(caption(u::kLyricLabel), "");
}

TEST_F(LyricDisplayTest, TheLyricTimerSleepsUntilThePlayTimerWritesTheCaptions) {
  make_mp3(music.path(), "a.mp3", 3500);
  make_mp3(music.path(), "b.mp3", 3500);
  write_file(music.path() / "a.lrc", "[1.0]one[2.0]two");
  write_file(music.path() / "b.lrc", kCommonLayout);
  start(music.str());
  double_click_entry(index_of("a"));
  ASSERT_EQ(interval(u::kLyricSecondsTimer), 200);
  tick(u::kLyricSecondsTimer);
  EXPECT_GE(interval(u::kLyricSecondsTimer), 60 * 1000) << "asleep after a tick";
  // Each write of the captions wakes it for one tick, at its own interval.
  show_at(1, u::kLyricSecondsTimer);
  EXPECT_EQ(caption(u::kLyricLabel), "one");
  EXPECT_GE(interval(u::kLyricSecondsTimer), 60 * 1000);
  tick(u::kPlayTimer);
  EXPECT_EQ(interval(u::kLyricSecondsTimer), 200);
  EXPECT_EQ(interval(u::kLyricMinSecTimer), 0);
  tick(u::kLyricSecondsTimer);

  // A track that stops the sleeping timer for the other rule keeps it stopped.
  double_click_entry(index_of("b"));
  ASSERT_EQ(interval(u::kLyricMinSecTimer), 200);
  ASSERT_EQ(interval(u::kLyricSecondsTimer), 0);
  show_at(1, u::kLyricMinSecTimer);
  EXPECT_EQ(caption(u::kLyricLabel), "第一行\r\n");
  tick(u::kPlayTimer);
  EXPECT_EQ(interval(u::kLyricSecondsTimer), 0);
  EXPECT_EQ(interval(u::kLyricMinSecTimer), 200);
  // A stopped timer's tick (raised by hand) leaves it stopped.
  tick(u::kLyricSecondsTimer);
  EXPECT_EQ(interval(u::kLyricSecondsTimer), 0);
}

}  // namespace
}  // namespace player_test
