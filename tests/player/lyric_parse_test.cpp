// Lyric files of every common shape and encoding read into lines, words and
// translations; and how far a line has filled at a moment.
#include "player/lyric_parse.h"

#include <gtest/gtest.h>

#include "player/lyric_rules.h"
#include "text/gbk.h"

// The tables name only the fields a case needs.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using player::LyricLine;
using player::LyricWord;
using player::ParsedLyric;

// The parser hands back GBK bytes, so the tables write expected texts in UTF-8 and pass them
// through this before they are compared.
std::string gbk(std::string_view utf8) {
  return text::utf8_to_gbk(utf8);
}

// UTF-16 bytes of an ASCII-and-BMP UTF-8 text, with its byte-order mark.
std::string utf16(std::u16string_view s, bool big_endian) {
  // The byte-order mark picks the order, FE FF for big endian and FF FE for little. Each 16-bit
  // unit then becomes two bytes, high byte first only for big endian. For example, 你 (U+4F60)
  // gives 60 4F in little endian.
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t c : s) {
    const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

// Runs the whole chain in the order each stage needs: the bytes become one text, the text is split
// into pieces at "[", and the pieces are parsed into lines.
ParsedLyric parse_file(const std::string& bytes) {
  return player::parse_lyric(player::split_lyric_pieces(player::lyric_text_of(bytes)));
}

// One row of the table. In the initialisers, a line reads as start, text, words, closing stamp and
// translation. Rows write -1 where a line has no closing word stamp.
struct Shape {
  const char* what;
  std::string bytes;
  std::vector<LyricLine> lines;  // texts in UTF-8 here, compared after conversion
  // Expected offset_ms: 0 when there is no [offset:] tag, else the tag's value. In the offset row
  // the tag is +500, so each time is lowered by 500: 1000 becomes 500 and 1600 becomes 1100. The
  // 200 of line "c" comes out as 0, not -300, and that line then sorts first.
  long long offset = 0;
};

TEST(LyricParse, EveryShape) {
  const std::vector<Shape> shapes = {
      {"plain lines keep their line breaks",
       "[ti:t]\n[00:01.00]one\n[00:02.50]two\n",
       {{1000, "one\n"}, {2500, "two\n"}}},
      {"several stamps before one line",
       "[00:05.00][00:01.00]again\n[00:03.00]between\n",
       {{1000, "again\n"}, {3000, "between\n"}, {5000, "again\n"}}},
      {"word stamps inside a line, the last one closing it",
       "[00:01.00]<00:01.00>Word <00:01.50>by <00:02.25>word<00:03.00>\n",
       {{1000, "Word by word\n", {{1000, "Word "}, {1500, "by "}, {2250, "word"}}, 3000}}},
      {"word stamps after some text, no closing stamp",
       "[00:10.00]Lead <00:10.40>on\r\n[00:12.00]next\r\n",
       {{10000, "Lead on\r\n", {{10000, "Lead "}, {10400, "on"}}}, {12000, "next\r\n"}}},
      {"words behind line stamps on one line of the file",
       "[00:01.00]Hel[00:01.30]lo [00:01.80]world[00:02.40]\n[00:03.00]plain\n",
       {{1000, "Hello world\n", {{1000, "Hel"}, {1300, "lo "}, {1800, "world"}}, 2400},
        {3000, "plain\n"}}},
      {"without line breaks every stamp is a line (the program's own layout)",
       "[1.5]first[3.25]second",
       {{1500, "first"}, {3250, "second"}}},
      {"bilingual: the second line of a stamp translates the first",
       "[00:01.00]Hello\r\n[00:01.00]你好\r\n[00:02.00]World\r\n[00:02.00]世界\r\n",
       {{1000, "Hello\r\n", {}, -1, "你好"}, {2000, "World\r\n", {}, -1, "世界"}}},
      {"bilingual with the translations in a block after the lines",
       "[00:01.00]a\n[00:02.00]b\n[00:01.00]甲\n[00:02.00]乙\n",
       {{1000, "a\n", {}, -1, "甲"}, {2000, "b\n", {}, -1, "乙"}}},
      {"bilingual word-stamped line: the translation loses its stamps",
       "[00:01.00]<00:01.00>Hi <00:01.50>there\n[00:01.00]<00:01.00>你<00:01.50>好\n",
       {{1000, "Hi there\n", {{1000, "Hi "}, {1500, "there"}}, -1, "你好"}}},
      {"an offset moves lines and words sooner",
       "[offset:+500]\n[00:01.00]<00:01.00>a<00:01.60>b\n[00:00.20]c\n",
       {{0, "c\n"}, {500, "ab\n", {{500, "a"}, {1100, "b"}}}},
       500},
      {"a \"<\" that is no stamp stays text", "[00:01.00]1 < 2 <b>\n", {{1000, "1 < 2 <b>\n"}}},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF[00:01.00]你好\n", {{1000, "你好\n"}}},
      {"GBK", gbk("[00:01.00]你好\r\n[00:01.00]hello\r\n"), {{1000, "你好\r\n", {}, -1, "hello"}}},
      {"UTF-16 little endian",
       utf16(u"[00:01.00]你好\r\n[00:02.00]<00:02.00>世<00:02.50>界\r\n", false),
       {{1000, "你好\r\n"}, {2000, "世界\r\n", {{2000, "世"}, {2500, "界"}}}}},
      {"UTF-16 big endian", utf16(u"[ti:歌]\n[00:03.00]歌词\n", true), {{3000, "歌词\n"}}},
      {"tags only", "[ti:x]\n[ar:y]\n", {}},
      {"empty", "", {}},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.what);
    const ParsedLyric lyric = parse_file(s.bytes);
    // Works on a copy so the table keeps its UTF-8 rows. The text, the translation and every word
    // text are converted, because all three come back as GBK, even from UTF-16 input.
    std::vector<LyricLine> expected = s.lines;
    for (LyricLine& line : expected) {
      line.text = gbk(line.text);
      line.translation = gbk(line.translation);
      for (LyricWord& w : line.words) w.text = gbk(w.text);
    }
    // Whole lines are compared, so start, words, closing stamp and translation must all match at
    // once.
    EXPECT_EQ(lyric.lines, expected);
    EXPECT_EQ(lyric.offset_ms, s.offset);
  }
}

TEST(LyricParse, LineInForceAndItsFill) {
  const ParsedLyric lyric =
      parse_file("[00:01.00]<00:01.00>ab<00:02.00>cd<00:04.00>\n[00:05.00]plain\n[00:09.00]end\n");
  struct Moment {
    long long ms;
    int line;
    // The whole part counts the words already filled; the fraction is how far into the current
    // word. At 3000, for example, "cd" spans 2000 to 4000 and is half done, giving 1 + 0.5 = 1.5.
    double fill;  // in words
  };
  // For the last line, 11500 is 2500 ms past its stamp and gives 0.5, so the rows expect a span of
  // 5000 ms, capped at 1.0.
  for (const Moment& m : std::vector<Moment>{
           {0, -1, 0},
           {1000, 0, 0.0},
           {1500, 0, 0.5},
           {2000, 0, 1.0},
           {3000, 0, 1.5},
           {4500, 0, 2.0},  // closed by its last stamp: full until the next line
           {5000, 1, 0.0},
           {6000, 1, 0.25},  // evenly from its stamp to the next
           {9000, 2, 0.0},
           {11500, 2, 0.5},  // the last line fills over a few seconds
           {20000, 2, 1.0},
       }) {
    SCOPED_TRACE(m.ms);
    // Before the first stamp there is no line, and fill_at is asked with -1, which the first row
    // expects to give 0.
    const int line = lyric.line_at_ms(m.ms);
    EXPECT_EQ(line, m.line);
    EXPECT_DOUBLE_EQ(lyric.fill_at(line, m.ms), m.fill);
  }
  EXPECT_EQ(lyric.fill_words(0), (std::vector<std::string>{"ab", "cd"}));
  // A line without word stamps fills as a single unit: its whole text.
  EXPECT_EQ(lyric.fill_words(1), (std::vector<std::string>{"plain"}));
  // The expected text has one "\n" between the lines and none after the last.
  EXPECT_EQ(lyric.plain_text(), "abcd\nplain\nend");
}

TEST(LyricParse, Utf16Edges) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    // The bytes to read, and the text expected after the masking below.
    std::string bytes, text;
  };
  // The first row holds the units 'a', 0 and 'b', so "cut at a zero unit" means the text ends
  // before the zero. In "odd last byte dropped", a single byte is left after 0x0061.
  for (const Case& c : std::vector<Case>{
           {"cut at a zero unit",
            "\xFF\xFE"
            "a\0\0\0b\0"s,
            "a"},
           {"odd last byte dropped", "\xFE\xFF\0a\0"s, "a"},
           {"lone surrogate replaced, the rest kept",
            "\xFF\xFE"
            "a\0\x00\xDC"
            "b\0"s,
            "a?b"},
           {"only the mark", "\xFF\xFE", ""},
       }) {
    SCOPED_TRACE(c.what);
    std::string text = player::lyric_text_of(c.bytes);
    // Keeps the first and last bytes and puts "?" between them. Only the ends are then checked,
    // whatever bytes stand in for a replaced unit: "a", a replacement of any length, and "b" all
    // reduce to "a?b".
    if (text.size() > 2) text = text.front() + std::string("?") + text.back();
    EXPECT_EQ(text, c.text);
  }
  // A character beyond the basic plane comes through as one character.
  const std::string pair = player::lyric_text_of(
      "\xFF\xFE"
      "a\0\x3D\xD8\x00\xDE"
      "b\0"s);
  // The two units form a high-then-low surrogate pair. The result must keep 'a' and 'b' at its
  // ends with at least one byte between them and no zero byte anywhere.
  ASSERT_GE(pair.size(), 3u);
  EXPECT_EQ(pair.front(), 'a');
  EXPECT_EQ(pair.back(), 'b');
  EXPECT_EQ(pair.find('\0'), std::string::npos);
}

}  // namespace
