// The lyric window's line through the real main window: lyric files beside real
// MP3 files played into the test sound server, both timers, the lyric path, and
// a table of lyric files as users have them (layouts, encodings, offsets).
#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QWidget>
#include <filesystem>

#include "media/media_player.h"
#include "media/media_support.h"
#include "platform/settings_file.h"
#include "player/lyric_display.h"
#include "player_window.h"
#include "program/lyric_controls.h"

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
    if (playback() == core::Playback::paused) play_pause_continue();
    play_pause_continue();
    ASSERT_EQ(playback(), core::Playback::paused);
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
  EXPECT_EQ(interval(u::kLyricMinSecTimer), 200);
  EXPECT_EQ(interval(u::kLyricSecondsTimer), 0);
  EXPECT_EQ(caption(u::kLyricLabel), "");

  show_at(1, u::kLyricMinSecTimer);
  EXPECT_EQ(position_second(), 1);
  EXPECT_EQ(caption(u::kLyricLabel), "第一行\r\n") << "the line keeps its line break";
  show_at(3, u::kLyricMinSecTimer);
  EXPECT_EQ(caption(u::kLyricLabel), "第二行\r\n") << "each stamp before a line shows it";
  show_at(5, u::kLyricMinSecTimer);
  EXPECT_EQ(caption(u::kLyricLabel), "第二行\r\n");
  show_at(4, u::kLyricMinSecTimer);
  EXPECT_EQ(caption(u::kLyricLabel), "第二行\r\n") << "between stamps the last line stays";
  tick(u::kLyricMinSecTimer);
  EXPECT_EQ(caption(u::kLyricLabel), "第二行\r\n");
  show_at(1, u::kLyricMinSecTimer);
  EXPECT_EQ(caption(u::kLyricLabel), "第一行\r\n");
}

// A seek (bar, keys, MPRIS all move the bar) shows the line in force at the
// new place before the play clock ticks again: the latest stamp at or before
// it, or no line before the first stamp.
TEST_F(LyricDisplayTest, ASeekShowsTheLineInForceThereAtOnce) {
  make_mp3(music.path(), "song.mp3", 6500);
  write_file(music.path() / "song.lrc", kCommonLayout);
  start(music.str());
  double_click_entry(0);
  show_at(1, u::kLyricMinSecTimer);
  ASSERT_EQ(caption(u::kLyricLabel), "第一行\r\n");
  struct Seek {
    long long second;
    std::string line;
  };
  for (const Seek& seek :
       {Seek{4, "第二行\r\n"}, Seek{2, "第一行\r\n"}, Seek{0, ""}, Seek{6, "第二行\r\n"}}) {
    move_bar(u::kSeekBar, seek.second);
    tick(u::kLyricMinSecTimer);
    EXPECT_EQ(caption(u::kLyricLabel), seek.line) << "after a seek to " << seek.second << " s";
  }
  ui->media_player(u::kMediaPlayer).close();
}

TEST_F(LyricDisplayTest, TheProgramsOwnLayoutFollowsWholeSeconds) {
  make_mp3(music.path(), "歌 - 手.mp3", 4500);
  write_file(music.path() / "歌 - 手.lrc", "[1.50]one[3.25]three. [3.75]three again");
  start(music.str());
  double_click_entry(0);
  EXPECT_EQ(interval(u::kLyricSecondsTimer), 200);
  EXPECT_EQ(interval(u::kLyricMinSecTimer), 0);
  show_at(1, u::kLyricSecondsTimer);
  EXPECT_EQ(position_second(), 1);
  EXPECT_EQ(caption(u::kLyricLabel), "one");
  show_at(3, u::kLyricSecondsTimer);
  // Both pieces stamped 3 match, "three. " with a "." in its text too: the last wins.
  EXPECT_EQ(caption(u::kLyricLabel), "three again");
}

TEST_F(LyricDisplayTest, ArtistTagFirstSelectsTheSecondsRuleAndStillShowsItsLines) {
  make_mp3(music.path(), "song.mp3", 3500);
  write_file(music.path() / "song.lrc",
             "[ar:歌手]\r\n[ti:歌名]\r\n[00:01.00]一\r\n[00:02.00]二\r\n");
  start(music.str());
  double_click_entry(0);
  EXPECT_EQ(interval(u::kLyricSecondsTimer), 200);
  show_at(1, u::kLyricSecondsTimer);
  EXPECT_EQ(caption(u::kLyricLabel), "一\r\n");
  show_at(2, u::kLyricSecondsTimer);
  EXPECT_EQ(caption(u::kLyricLabel), "二\r\n");
}

// Lyric files as users have them, one after the other beside one track, with
// the line shown at a few positions (in order: between stamps a line stays).
TEST_F(LyricDisplayTest, LyricFilesAsUsersHaveThem) {
  make_mp3(music.path(), "song.mp3", 6500);
  start(music.str());
  std::string five_mb = "[00:01.00]too big\n";
  while (five_mb.size() < 5 * 1024 * 1024) five_mb += "[00:02.00]filler line of a huge file\n";
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::pair<long long, std::string>> shown;  // second → line (UTF-8)
  };
  const std::vector<Case> cases = {
      {"UTF-8, LF, no tags",
       "[00:01.00]第一行\n[00:03.00]第三行\n",
       {{0, ""}, {1, "第一行\n"}, {2, "第一行\n"}, {3, "第三行\n"}}},
      {"UTF-8 with a byte-order mark, CRLF",
       "\xEF\xBB\xBF[00:01.00]one\r\n[00:02.50]two\r\n",
       {{1, "one\r\n"}, {2, "two\r\n"}}},
      {"GBK, CRLF, title and artist tags",
       gbk("[ti:歌]\r\n[ar:手]\r\n[00:01.00]你好\r\n[00:04.00]世界\r\n"),
       {{1, "你好\r\n"}, {4, "世界\r\n"}}},
      {"GBK, LF, no tags", gbk("[00:01.00]你好\n[00:02.00]世界\n"), {{1, "你好\n"}, {2, "世界\n"}}},
      {"the program's own layout", "[1.5]one[3.25]three. dot", {{1, "one"}, {3, "three. dot"}}},
      {"m:ss, mm:ss:xx and mm:ss.xxx stamps",
       "[0:01]a\n[00:02:50]b\n[00:04.250]c\n",
       {{1, "a\n"}, {2, "b\n"}, {4, "c\n"}}},
      {"several stamps before one line",
       "[00:01.00][00:04.00]again\n[00:02.00]between\n",
       {{1, "again\n"}, {2, "between\n"}, {4, "again\n"}}},
      {"an offset shows lines sooner",
       "[offset:+1000]\n[00:02.00]early\n[00:05.00]later\n",
       {{1, "early\n"}, {4, "later\n"}}},
      {"tags only", "[ti:x]\n[ar:y]\n[al:z]\n[by:w]\n", {{0, ""}, {1, ""}, {3, ""}}},
      {"empty", "", {{1, ""}}},
      {"5 MB is no lyric file", five_mb, {{1, ""}, {2, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(music.path() / "song.lrc", c.bytes);
    double_click_entry(0);
    const shell::UnitRef timer =
        interval(u::kLyricMinSecTimer) > 0 ? u::kLyricMinSecTimer : u::kLyricSecondsTimer;
    for (const auto& [second, line] : c.shown) {
      SCOPED_TRACE(second);
      show_at(second, timer);
      EXPECT_EQ(caption(u::kLyricLabel), line);
    }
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
    EXPECT_EQ(pieces(), c.pieces);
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
  EXPECT_TRUE(pieces().empty());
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

// UTF-16 with its byte-order mark, from UTF-8 text (characters of the basic plane).
std::string utf16(const std::string& utf8_text, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (QChar c : QString::fromStdString(utf8_text)) {
    const char hi = static_cast<char>(c.unicode() >> 8), lo = static_cast<char>(c.unicode() & 0xFF);
    out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

// Lyric files of every shape and encoding through the real lyric line: what
// the line shows and the translation under it at a few seconds.
TEST_F(LyricDisplayTest, EveryShapeAndEncodingShowsItsLinesAndTranslations) {
  make_mp3(music.path(), "song.mp3", 6500);
  start(music.str());
  struct Shown {
    long long second;
    std::string line, translation;
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<Shown> shown;
    std::vector<std::string> page;  // the lyric page's rows
  };
  const std::string bilingual =
      "[00:01.00]Hello\r\n[00:01.00]你好\r\n[00:03.00]World\r\n[00:03.00]世界\r\n";
  const std::vector<std::string> bilingual_page = {"Hello  你好", "World  世界"};
  const std::vector<Case> cases = {
      {"word stamps never show",
       "[00:01.00]<00:01.00>Word <00:01.50>by <00:02.00>word<00:02.80>\n[00:04.00]<00:04.00>next\n",
       {{1, "Word by word\n", ""}, {4, "next\n", ""}},
       {"Word by word", "next"}},
      {"words behind line stamps on one line",
       "[00:01.00]逐[00:01.50]字[00:02.00]\n[00:03.00]行\n",
       {{1, "逐字\n", ""}, {2, "逐字\n", ""}, {3, "行\n", ""}},
       {"逐字", "行"}},
      {"bilingual UTF-8",
       bilingual,
       {{1, "Hello\r\n", "你好"}, {3, "World\r\n", "世界"}},
       bilingual_page},
      {"bilingual GBK",
       gbk(bilingual),
       {{1, "Hello\r\n", "你好"}, {3, "World\r\n", "世界"}},
       bilingual_page},
      {"bilingual UTF-16 little endian",
       utf16(bilingual, false),
       {{1, "Hello\r\n", "你好"}, {3, "World\r\n", "世界"}},
       bilingual_page},
      {"UTF-16 big endian with word stamps",
       utf16("[ti:歌]\n[00:01.00]<00:01.00>第一<00:01.50>行\n[00:04.00]第二行\n", true),
       {{1, "第一行\n", ""}, {4, "第二行\n", ""}},
       {"第一行", "第二行"}},
      {"UTF-8 with a byte-order mark, inline words",
       "\xEF\xBB\xBF[00:02.00]a[00:02.50]b\n",
       {{1, "", ""}, {2, "ab\n", ""}},
       {"ab"}},
      {"the program's own layout", "[1.5]one[3.25]three", {{1, "one", ""}}, {"one", "three"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(music.path() / "song.lrc", c.bytes);
    double_click_entry(0);
    const shell::UnitRef timer =
        interval(u::kLyricMinSecTimer) > 0 ? u::kLyricMinSecTimer : u::kLyricSecondsTimer;
    for (const Shown& s : c.shown) {
      SCOPED_TRACE(s.second);
      show_at(s.second, timer);
      EXPECT_EQ(caption(u::kLyricLabel), s.line);
      EXPECT_EQ(utf8(ui->label_second_line(u::kLyricLabel)), s.translation);
    }
    EXPECT_EQ(entries(u::kLyricPageList), c.page);
  }
}

// The lyric page follows the playing track: its rows are the lines with their
// starts, the line in force is selected; a double-click plays from its line.
TEST_F(LyricDisplayTest, TheLyricPageFollowsThePlayAndSeeksOnADoubleClick) {
  make_mp3(music.path(), "song.mp3", 6500);
  write_file(music.path() / "song.lrc",
             "[ti:t]\n[00:01.00]<00:01.00>第一<00:01.50>行\n[00:01.00]first\n[00:03.00]第二行\n"
             "[00:04.50]第三行\n");
  start(music.str());
  const shell::UnitRef tabs = u::kTabs;
  ui->set_number(tabs, Prop::current_index, 3);
  EXPECT_EQ(number(tabs, Prop::current_index), 3) << "the lyric page is the fourth tab";
  double_click_entry(0);
  for (const auto& [second, row] :
       std::vector<std::pair<long long, long long>>{{0, -1}, {1, 0}, {3, 1}, {5, 2}, {2, 0}}) {
    SCOPED_TRACE(second);
    show_at(second, u::kLyricMinSecTimer);
    EXPECT_EQ(entries(u::kLyricPageList),
              (std::vector<std::string>{"第一行  first", "第二行", "第三行"}));
    EXPECT_EQ(values(u::kLyricPageList), (std::vector<long long>{1000, 3000, 4500}));
    EXPECT_EQ(number(u::kLyricPageList, Prop::current_index), row);
  }
  ui->set_number(u::kLyricPageList, Prop::current_index, 2);
  ui->raise(u::kLyricPageList, shell::kListItemDoubleClicked);
  testing_support::settle();
  const long long at = ui->media_player(u::kMediaPlayer).position_ms();
  EXPECT_GE(at, 4500);
  EXPECT_LT(at, 5500) << "from the line's own start, not its whole second";
  ui->media_player(u::kMediaPlayer).close();
}

// A track's lyric shifted earlier or later in steps stays shifted for that
// track alone, remembered in the program's settings file, never in its .lrc.
TEST_F(LyricDisplayTest, AShiftIsRememberedPerTrackAndNeverWrittenIntoTheLyricFile) {
  make_mp3(music.path(), "a.mp3", 6500);
  make_mp3(music.path(), "b.mp3", 6500);
  const std::string lrc = "[00:02.00]two\n[00:04.00]four\n";
  write_file(music.path() / "a.lrc", lrc);
  write_file(music.path() / "b.lrc", lrc);
  start(music.str());
  platform::SettingsFile settings((home.path() / "tunewell.conf").string());
  double_click_entry(index_of("a"));
  struct Step {
    long long shift;   // steps of 0.5 s, positive: sooner
    long long second;  // shown at
    std::string line;
  };
  for (const Step& step : std::vector<Step>{{2, 1, "two\n"},  // a second sooner
                                            {0, 3, "four\n"},
                                            {-4, 2, ""},  // then a second later
                                            {0, 3, "two\n"}}) {
    for (long long i = 0; i < std::abs(step.shift); ++i)
      shell::shift_lyric_offset(state, settings,
                                step.shift > 0 ? shell::kLyricShiftMs : -shell::kLyricShiftMs);
    show_at(step.second, u::kLyricMinSecTimer);
    EXPECT_EQ(caption(u::kLyricLabel), step.line) << "at " << step.second;
  }
  EXPECT_EQ(testing_support::read_file(music.path() / "a.lrc"), lrc);
  double_click_entry(index_of("b"));
  show_at(2, u::kLyricSecondsTimer);
  EXPECT_EQ(caption(u::kLyricLabel), "two\n") << "another track keeps its own timing";
  double_click_entry(index_of("a"));
  show_at(2, u::kLyricSecondsTimer);
  EXPECT_EQ(caption(u::kLyricLabel), "") << "the first track's shift comes back";
  show_at(3, u::kLyricSecondsTimer);
  EXPECT_EQ(caption(u::kLyricLabel), "two\n");
  ui->media_player(u::kMediaPlayer).close();
}

// The lyric window as drawn, for reading the fill off it.
QImage lyric_window_image() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QStringLiteral("window_52010051")) return w->grab().toImage();
  return {};
}

// Where the sung colour ends on the line's middle row, and where the line's
// ink starts and ends: the fill read off the drawn window.
struct DrawnFill {
  int ink_left = -1, ink_right = -1, sung_right = -1;
};
DrawnFill drawn_fill(const QImage& image) {
  DrawnFill f;
  const QColor grey(0x80, 0x80, 0x80);
  // The row through the glyphs' middle: the line sits in the label's middle.
  for (int y = image.height() / 2 - 3; y <= image.height() / 2 + 3; ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c == grey || c.alpha() == 0) continue;
      if (f.ink_left < 0 || x < f.ink_left) f.ink_left = x;
      f.ink_right = std::max(f.ink_right, x);
      // Sung: the text colour's light blue. The unsung near-white, even where
      // it blends into the dark outline, keeps its red near its blue.
      if (c.blue() > 200 && c.red() < 140) f.sung_right = std::max(f.sung_right, x);
    }
  }
  return f;
}

// While a track plays, the karaoke frames fill the line: evenly from its
// stamp to the next line's, or word by word; the fill as drawn stands where
// the position puts it.
TEST_F(LyricDisplayTest, TheKaraokeFillStandsWhereThePositionPutsIt) {
  make_mp3(music.path(), "even.mp3", 6500);
  make_mp3(music.path(), "words.mp3", 6500);
  // One line over four seconds; then words of very different widths.
  write_file(music.path() / "even.lrc", "[00:01.00]HHHHHHHHHHHHHHHH\n[00:05.00]end\n");
  write_file(music.path() / "words.lrc",
             "[00:01.00]<00:01.00>W<00:02.00>iiiiiiiiiiii<00:04.00>\n[00:05.00]end\n");
  start(music.str());
  const QFont font = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QStringLiteral("window_52010051"))
        for (QWidget* c : w->findChildren<QWidget*>()) return c->font();
    return QFont();
  }();
  const QFontMetricsF metrics(font);
  const double w_share =
      metrics.horizontalAdvance("W") / metrics.horizontalAdvance("Wiiiiiiiiiiii");
  struct Moment {
    std::string entry;
    long long second;
    double share;  // of the line's width sung
  };
  for (const Moment& m : std::vector<Moment>{{"even", 2, 0.25},
                                             {"even", 3, 0.5},
                                             {"even", 4, 0.75},
                                             {"words", 2, w_share},
                                             {"words", 3, w_share + (1 - w_share) / 2}}) {
    SCOPED_TRACE(m.entry + " at " + std::to_string(m.second));
    double_click_entry(index_of(m.entry));
    move_bar(u::kSeekBar, m.second);
    if (playback() != core::Playback::playing) play_pause_continue();
    ASSERT_EQ(playback(), core::Playback::playing);
    tick(u::kPlayTimer);
    ASSERT_EQ(interval(u::kLyricFillTimer), player::kFillFrameMs) << "frames while it plays";
    tick(u::kLyricFillTimer);
    // Paused, the line keeps the fill it had.
    play_pause_continue();
    const long long at_ms = ui->media_player(u::kMediaPlayer).position_ms();
    ASSERT_GE(at_ms, m.second * 1000);
    tick(u::kLyricFillTimer);
    EXPECT_EQ(interval(u::kLyricFillTimer), 0) << "no frames while paused";
    const std::string shown = caption(u::kLyricLabel);
    ASSERT_NE(shown, "end\n");
    const DrawnFill f = drawn_fill(lyric_window_image());
    ASSERT_GT(f.ink_right, f.ink_left);
    // The play went on for a moment after the seek; allow for it.
    const double slack = double(at_ms - m.second * 1000) / 4000 + 0.03;
    const double share = double(f.sung_right - f.ink_left) / (f.ink_right - f.ink_left);
    EXPECT_GE(share, m.share - 0.03);
    EXPECT_LE(share, m.share + slack);
    EXPECT_NEAR(ui->label_fill_x(u::kLyricLabel), f.sung_right, 6) << "as drawn";
  }
  ui->media_player(u::kMediaPlayer).close();
}

}  // namespace
}  // namespace player_test
