// The lyric and time-text rules as tables: lyric paths, the text of a lyric
// file, its pieces, time stamps, offsets and the lines files of every layout show.
#include "player/lyric_rules.h"

#include <gtest/gtest.h>

#include <optional>

#include "player/gbk_text.h"
#include "player/lyric_timeline.h"
#include "player/time_text.h"
#include "text/gbk.h"

namespace {

using player::LyricRule;

// Paths, lyric texts and expected lines in these tables are GBK, so UTF-8 literals are converted
// first.
std::string gbk(std::string_view utf8) {
  return text::utf8_to_gbk(utf8);
}
using Pieces = std::vector<std::string>;

// position_text lets the minutes grow without limit, so 6000 s shows as "100:00". length_text
// keeps two minute digits: 7500 s is 125 min, which shows as "25:00". In every row the seconds are
// the remainder of 60, as in 187 = 3·60 + 7, which gives "03:07".
TEST(TimeText, PositionAndLength) {
  struct Case {
    long long seconds;
    const char* position;
    const char* length;
  };
  for (const Case& c : std::vector<Case>{{0, "00:00", "00:00"},
                                         {59, "00:59", "00:59"},
                                         {60, "01:00", "01:00"},
                                         {187, "03:07", "03:07"},
                                         {599, "09:59", "09:59"},
                                         {5999, "99:59", "99:59"},
                                         {6000, "100:00", "00:00"},
                                         {7500, "125:00", "25:00"}}) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(player::position_text(c.seconds), c.position);
    EXPECT_EQ(player::length_text(c.seconds), c.length);
  }
}

// Only a final ".mp3", in any letter case, turns into ".lrc". Any other ending, a missing dot
// ("amp3") or a bare "mp3" gives an empty path. So "x.mp3.mp3" keeps its first ".mp3".
TEST(LyricRules, LyricPathReplacesOnlyTheExtension) {
  struct Case {
    std::string track, lyric;
  };
  for (const Case& c : std::vector<Case>{
           {"/m/a.mp3", "/m/a.lrc"},
           {"/mp3/a.mp3", "/mp3/a.lrc"},  // a folder named mp3 stays
           {"/mp3s/mp3 mix.mp3", "/mp3s/mp3 mix.lrc"},
           {"/m/A.MP3", "/m/A.lrc"},  // upper case: no longer the track itself
           {"/m/a.Mp3", "/m/a.lrc"},
           {"/m/x.mp3.mp3", "/m/x.mp3.lrc"},
           {gbk("/音乐/歌 - 手.mp3"), gbk("/音乐/歌 - 手.lrc")},
           {"/m/a.wav", ""},
           {"/m/a.mp3.bak", ""},
           {"/m/amp3", ""},
           {"/m/mp3", ""},
           {"", ""},
       }) {
    SCOPED_TRACE(c.track);
    EXPECT_EQ(player::lyric_path_of(c.track), c.lyric);
  }
}

// Strict UTF-8 is converted to GBK and its byte-order mark dropped. Anything that fails strict
// UTF-8 (overlong forms, surrogates, cut sequences, values past U+10FFFF) is kept byte for byte.
// Every text ends at its first zero byte.
TEST(LyricRules, LyricTextFromUtf8OrGbk) {
  struct Case {
    const char* what;
    std::string bytes, text;
  };
  const std::string gbk_line = gbk("[00:01.00]你好，世界\r\n");
  for (const Case& c : std::vector<Case>{
           {"UTF-8 converted", "[00:01.00]你好，世界\r\n", gbk_line},
           {"GBK taken as it stands", gbk_line, gbk_line},
           {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF[00:01.00]你好，世界\r\n", gbk_line},
           {"ASCII unchanged", "[1.5]hello", "[1.5]hello"},
           {"cut at the first zero byte", std::string("[1.5]a\0[2.5]b", 13), "[1.5]a"},
           {"GBK cut at the first zero byte", gbk("[1]歌") + std::string("\0x", 2), gbk("[1]歌")},
           {"overlong form is no UTF-8", "a\xC0\xAF", "a\xC0\xAF"},
           {"surrogate is no UTF-8", "a\xED\xA0\x80", "a\xED\xA0\x80"},
           {"cut short is no UTF-8", "a\xE4\xB8", "a\xE4\xB8"},
           {"beyond U+10FFFF is no UTF-8", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},
           {"empty", "", ""},
       }) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(player::lyric_text_of(c.bytes), c.text);
  }
}

TEST(LyricRules, SplitAtEveryBracket) {
  struct Case {
    std::string text;
    Pieces pieces;
  };
  // A leading "[" yields an empty first piece, and so does each "[" that follows another. A
  // trailing empty piece is dropped ("a[" gives only "a"), and an empty text gives no pieces at
  // all.
  for (const Case& c : std::vector<Case>{
           {"", {}},
           {"abc", {"abc"}},
           {"[a]x[b]y", {"", "a]x", "b]y"}},
           {"[[a", {"", "", "a"}},
           {"a[", {"a"}},
           {"t[", {"t"}},
           {"[00:12.00][00:45.00]text", {"", "00:12.00]", "00:45.00]text"}},
           // "[" as the second byte of a double-byte character is no delimiter.
           {"[1]x\x81[y", {"", "1]x\x81[y"}},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(player::split_lyric_pieces(c.text), c.pieces);
  }
}

// piece_text is what follows the first "]", or the whole piece when there is none. A stamp is
// minutes and seconds, or seconds alone with a fraction. For instance, "01:05.20" is 65·1000 + 200
// = 65200, and ".2345" keeps only its first three digits, giving 65234. Seconds of 60 or more, a
// missing fraction after mm:ss, and any letter all give no stamp.
TEST(LyricRules, PieceTextAndStamps) {
  struct Case {
    std::string piece, text;
    std::optional<long long> stamp_ms;
  };
  for (const Case& c : std::vector<Case>{
           {"01:05.20]line\r\n", "line\r\n", 65200},
           {"1:05.20]x", "x", 65200},  // one minute digit
           {"01:05]x", "x", 65000},
           {"01:05:20]x", "x", 65200},
           {"01:05.2]x", "x", 65200},
           {"01:05.200]x", "x", 65200},
           {"01:05.2345]x", "x", 65234},
           {"100:00.00]x", "x", 6000000},
           {" 00:01.00 ]x", "x", 1000},
           {"12.34]text", "text", 12340},
           {"12.3]Hi. there", "Hi. there", 12300},  // a "." in the text leaves the key alone
           {"123.]x", "x", 123000},
           {"12]x", "x", std::nullopt},  // seconds need their fraction
           {"01:5]x", "x", std::nullopt},
           {"01:65.00]x", "x", std::nullopt},
           {"01:05.]x", "x", std::nullopt},
           {"01:05.2a]x", "x", std::nullopt},
           {"ti:01:05]x", "x", std::nullopt},
           {"offset:500]", "", std::nullopt},
           {"no stamp]x", "x", std::nullopt},
           {"no bracket", "no bracket", std::nullopt},
           {"a]b]c", "b]c", std::nullopt},
           {"", "", std::nullopt},
           {"\x81]1.5]x", "x", std::nullopt},  // "]" inside a character
       }) {
    SCOPED_TRACE(c.piece);
    EXPECT_EQ(player::piece_text(c.piece), c.text);
    // find_first skips a "]" that is the second byte of a double-byte character. For "\x81]1.5]x"
    // the key therefore becomes "\x81]1.5", which is no stamp, and the text is "x".
    const std::size_t close = player::find_first(c.piece, ']');
    const std::string key = close == std::string::npos ? "" : c.piece.substr(0, close);
    EXPECT_EQ(player::stamp_ms(key), c.stamp_ms);
  }
}

// The key must begin with "offset:", in any case. A sign is optional and blanks around the number
// are allowed. An empty or non-numeric value, or "offset" later in the key, gives nothing.
TEST(LyricRules, OffsetTags) {
  for (const auto& [key, offset] : std::vector<std::pair<std::string, std::optional<long long>>>{
           {"offset:500", 500},
           {"offset:+500", 500},
           {"offset:-1500", -1500},
           {"OFFSET: -20 ", -20},
           {"offset:", std::nullopt},
           {"offset:5x", std::nullopt},
           {"ti:offset:5", std::nullopt},
           {"00:01.00", std::nullopt},
       }) {
    SCOPED_TRACE(key);
    EXPECT_EQ(player::offset_ms(key), offset);
  }
}

// The third piece is the one after the empty piece before the leading "[" and the first tag. Only
// a piece starting with lower-case "ar" picks minute_second; "AR", a lone "a", an empty piece and
// a stamp all give seconds.
TEST(LyricRules, ThirdPieceChoosesTheRule) {
  for (const auto& [third, rule] : std::vector<std::pair<std::string, LyricRule>>{
           {"ar:" + gbk("歌手") + "]\r\n", LyricRule::minute_second},
           {"ar", LyricRule::minute_second},
           {"ti:x]", LyricRule::seconds},
           {"AR:x]", LyricRule::seconds},
           {"a", LyricRule::seconds},
           {"", LyricRule::seconds},
           {"12.5]x", LyricRule::seconds},
       }) {
    SCOPED_TRACE(third);
    EXPECT_EQ(player::rule_for_third_piece(third), rule);
  }
}

// A whole lyric file through split, rule choice and the lines it shows.
struct Layout {
  const char* what;
  std::string text;
  LyricRule rule;
  // Each pair is a whole second of play and the line shown then, where nullopt means no line.
  std::vector<std::pair<long long, std::optional<std::string>>> shown;  // second → line
};

// Lines are looked up by whole seconds, so two stamps within one second leave only the later
// piece. That is how 3.50 "second" and 3.90 "repeat" both fall in second 3 and "repeat" is shown.
// In the same way, "first" at 1.5 is still shown at 2.
TEST(LyricRules, FilesOfEveryLayout) {
  const std::vector<Layout> layouts = {
      {"common layout: title, artist, minute-second stamps",
       gbk("[ti:歌]\r\n[ar:手]\r\n[00:01.00]第一\r\n[00:03.50]second\r\n[00:03.90][00:07.00]"
           "repeat\r\n[01:05.20]late\r\n[1:05.80]one digit\r\n"),
       LyricRule::minute_second,
       {{0, std::nullopt},
        {1, gbk("第一\r\n")},
        {2, gbk("第一\r\n")},  // between stamps the line in force stays
        {3, "repeat\r\n"},     // both stamps show the line; the last piece wins
        {7, "repeat\r\n"},
        {40, "repeat\r\n"},  // a seek lands on the line in force
        {65, "one digit\r\n"},
        {600, "one digit\r\n"}}},
      {"the program's own layout: seconds with a fraction",
       "[1.5]first[3.25]second[3.75]third[12.3]Hi. there",
       LyricRule::seconds,
       {{0, std::nullopt}, {1, "first"}, {2, "first"}, {3, "third"}, {12, "Hi. there"}}},
      {"artist tag first",
       "[ar:x][ti:y][00:01.00]a[00:02.00]b",
       LyricRule::seconds,
       {{0, std::nullopt}, {1, "a"}, {2, "b"}}},
      {"no tags at all",
       "[00:01.00]a\n[00:02.00]b\n[00:03.00]c\n",
       LyricRule::seconds,
       {{1, "a\n"}, {3, "c\n"}}},
      {"offset shows lines sooner",
       "[offset:+1500][00:03.00]a[00:05.20]b",
       LyricRule::seconds,
       {{1, "a"}, {3, "b"}, {5, "b"}}},
      {"negative offset shows lines later",
       "[00:01.00]a[offset:-2000]",
       LyricRule::seconds,
       {{1, std::nullopt}, {3, "a"}}},
      {"tags only",
       "[ti:x]\r\n[ar:y]\r\n[al:z]\r\n[by:w]\r\n",
       LyricRule::minute_second,
       {{0, std::nullopt}, {1, std::nullopt}}},
      {"empty file", "", LyricRule::seconds, {{0, std::nullopt}, {-1, std::nullopt}}},
  };
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.what);
    Pieces pieces = player::split_lyric_pieces(l.text);
    // Files with fewer than three pieces are checked against an empty third piece, which picks
    // seconds.
    EXPECT_EQ(player::rule_for_third_piece(pieces.size() > 2 ? pieces[2] : ""), l.rule);
    // The timeline is built from the same pieces whose third one was checked above.
    const player::LyricTimeline timeline(pieces);
    for (const auto& [second, line] : l.shown) {
      SCOPED_TRACE(second);
      EXPECT_EQ(timeline.line_at(second), line);
    }
  }
}

TEST(GbkText, SplitAndRemove) {
  const std::string entry = gbk("歌名 - 歌手");
  // split_text keeps a leading empty piece but drops a trailing one, matching the lyric split.
  EXPECT_EQ(player::split_text(entry, '-'), (Pieces{gbk("歌名 "), gbk(" 歌手")}));
  EXPECT_EQ(player::split_text("a-b-c", '-'), (Pieces{"a", "b", "c"}));
  EXPECT_EQ(player::split_text("-a", '-'), (Pieces{"", "a"}));
  EXPECT_EQ(player::split_text("a-", '-'), (Pieces{"a"}));
  EXPECT_EQ(player::split_text("", '-'), Pieces{});
  // remove_all takes out every match and matches letter case exactly, so "A.MP3" stays whole.
  EXPECT_EQ(player::remove_all("x.mp3.mp3", ".mp3"), "x");
  EXPECT_EQ(player::remove_all("A.B.mp3", ".mp3"), "A.B");
  EXPECT_EQ(player::remove_all("A.MP3", ".mp3"), "A.MP3");
  EXPECT_EQ(player::find_last("a\x81.b.c", '.'), 4u);
  // The "]" at index 1 is the second byte of the character starting with \x81, so the first "]"
  // found is at 2.
  EXPECT_EQ(player::find_first("\x81]]", ']'), 2u);
}

}  // namespace
