// The text library: the GBK character step, GBK <-> UTF-8, ASCII case folding
// percent-escaping, UTF-8 sequences and HTML character references.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "text/ascii.h"
#include "text/gbk.h"
#include "text/html_entities.h"
#include "text/percent.h"
#include "text/utf8.h"

namespace {

using std::string;
using namespace std::string_literals;

// GBK: 中 = D6 D0; "A" (41) is also a valid second byte of a pair.
const string kMiddleGbk = "\xD6\xD0";
const string kMiddleUtf8 = "\xE4\xB8\xAD";

std::vector<string> characters(std::string_view s) {
  std::vector<string> out;
  for (std::size_t i = 0; i < s.size(); i += text::char_length(s, i))
    out.emplace_back(s.substr(i, text::char_length(s, i)));
  return out;
}

TEST(GbkStep, StepsOverDoubleByteCharactersWhole) {
  struct Case {
    string text;
    std::vector<string> chars;
  } cases[] = {
      {"ab", {"a", "b"}},
      {kMiddleGbk + "a", {kMiddleGbk, "a"}},
      {"\x81\x41-", {"\x81\x41", "-"}},  // the second byte looks like "A" but belongs to the pair
      {"a\xD6", {"a", "\xD6"}},          // a lead byte at the end stands alone
      {"\x94\x39\xFC\x36[", {"\x94\x39\xFC\x36", "["}},  // GB18030 four bytes: one character
      {"\x94\x39\xFC", {"\x94", "9", "\xFC"}},              // cut short: its bytes stand alone
      {"\x80[\xFF]", {"\x80", "[", "\xFF", "]"}},          // no lead bytes: one byte each
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(characters(c.text), c.chars) << c.text;
}

TEST(GbkUtf8, ConvertBetweenGbkAndUtf8) {
  struct Case {
    string utf8;
    string gbk;
  } round_trips[] = {
      {kMiddleUtf8, kMiddleGbk},
      {"\xE3\x80\x80", "\xA1\xA1"},              // ideographic space
      {"\xF0\x9F\x98\x80", "\x94\x39\xFC\x36"},  // emoji, four bytes in GB18030
      {"\xEA\xB0\x80", "\x82\x37\xCF\x35"},      // Korean 가
      {"plain ascii", "plain ascii"},
      {"a\0b"s, "a\0b"s},  // bytes, not C strings: file contents pass whole
      {"", ""},
  };
  for (const Case& c : round_trips) {
    EXPECT_EQ(text::utf8_to_gbk(c.utf8), c.gbk) << c.utf8;
    EXPECT_EQ(text::gbk_to_utf8(c.gbk), c.utf8) << c.utf8;
  }
  EXPECT_EQ(text::utf8_to_gbk("a\xFF\x62"), "a?b");
  EXPECT_EQ(text::gbk_to_utf8("a\xFF"), "a?");
  // Converters are kept between calls: a text cut inside a character (here a
  // lone lead byte, then half of a four-byte sequence) leaves nothing behind.
  EXPECT_EQ(text::gbk_to_utf8("x\xD6"), "x?");
  EXPECT_EQ(text::gbk_to_utf8(kMiddleGbk), kMiddleUtf8);
  EXPECT_EQ(text::gbk_to_utf8("\x94\x39"), "?9");
  EXPECT_EQ(text::gbk_to_utf8("\xFC\x36"), "?6");
  EXPECT_EQ(text::utf8_to_gbk("\xF0\x9F"), "??");
  EXPECT_EQ(text::utf8_to_gbk("\x98\x80"), "??");
  // Each thread has converters of its own.
  std::string from_thread;
  std::thread([&] { from_thread = text::gbk_to_utf8(kMiddleGbk); }).join();
  EXPECT_EQ(from_thread, kMiddleUtf8);
}

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(text::ascii_lowercase("MP3 Ab-Z" + kMiddleGbk), "mp3 ab-z" + kMiddleGbk);
  EXPECT_EQ(text::ascii_lowercase("\xC4\xD6"), "\xC4\xD6");  // never a locale's letters
  struct Case {
    string a, b;
    bool equal;
  } cases[] = {
      {".MP3", ".mp3", true}, {"JavaScript", "javascript", true},
      {"true", "TRUE", true}, {"tru", "true", false},
      {"[", "{", false},      {"\xD6\x41", "\xD6\x61", true},
      {"", "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(text::equal_ignoring_case(c.a, c.b), c.equal) << c.a;
}

TEST(PercentEscape, EscapesWhatIsNotKept) {
  EXPECT_EQ(text::percent_escape("a b\x7F\xD6/", text::is_visible_ascii), "a%20b%7F%D6/");
  EXPECT_EQ(text::percent_escape("ab", [](unsigned char) { return false; }), "%61%62");
  EXPECT_EQ(text::percent_escape("\0\xFF"s, [](unsigned char) { return false; }), "%00%FF");
  EXPECT_EQ(text::percent_escape("", text::is_visible_ascii), "");
}

TEST(Utf8, TellsWellFormedSequencesAndWritesCodePoints) {
  struct Case {
    string bytes;
    bool valid;
  } cases[] = {
      {"plain", true},
      {kMiddleUtf8, true},
      {"\xF0\x9F\x98\x80", true},   // U+1F600
      {"\xC0\x80", false},          // overlong NUL
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xE4\xB8", false},          // cut short
      {"\xD6\xD0", false},          // GBK, not UTF-8
      {"", true},
  };
  for (const Case& c : cases) EXPECT_EQ(text::is_valid_utf8(c.bytes), c.valid) << c.bytes;
  for (char32_t cp : {U'A', U'\u00E9', U'\u4E2D', U'\U0001F600'}) {
    string out;
    text::append_utf8(out, cp);
    char32_t back = 0;
    EXPECT_EQ(text::decode_utf8(out, 0, back), out.size());
    EXPECT_EQ(back, cp);
  }
}

TEST(HtmlEntities, DecodedOnceInGbkTexts) {
  const auto gbk = [](std::string_view utf8) { return text::utf8_to_gbk(utf8); };
  struct Case {
    string in, out;  // GBK
  } cases[] = {
      {"Golden&nbsp;Hour", "Golden Hour"},
      {"Lin &amp; Wei", "Lin & Wei"},
      {"&lt;b&gt;&quot;x&quot;&#39;&apos;", "<b>\"x\"''"},
      {"&#65;&#x42;&#X63;", "ABc"},
      {"&#20013;&#x6587;", gbk("中文")},
      {gbk("林小北&苏晚"), gbk("林小北&苏晚")},  // a bare "&" stays
      {"&amp;nbsp;", "&nbsp;"},                  // once, not twice
      {"&copy; &nbsp &#; &#x; &#0; &#xD800; &#x110000; &#12a;",
       "&copy; &nbsp &#; &#x; &#0; &#xD800; &#x110000; &#12a;"},
      {"&", "&"},
      {"x&", "x&"},
      {"&#9999999999999;", "&#9999999999999;"},
      {kMiddleGbk + "&nbsp;" + kMiddleGbk, kMiddleGbk + " " + kMiddleGbk},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(text::decode_html_entities(c.in), c.out) << c.in;
}

}  // namespace
