/*
 * Table-driven checks of the text helpers: URL encoding and decoding with optional UTF-8 and GBK
 * conversion, searching and cutting text while stepping over double-byte characters, trimming and
 * removing ASCII and full-width spaces, and conversion to and from UTF-16 buffers. Inputs are
 * written as raw byte escapes, so each case states the exact bytes going in and coming out.
 */
#include "net/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using std::string;
using namespace std::string_literals;

// GBK bytes used below: 中 = D6 D0, full-width space = A1 A1, 啊 = B0 A1.
const string kMiddleGbk = "\xD6\xD0";
// The same character's UTF-8 bytes, for the cases that convert between the two encodings.
const string kMiddleUtf8 = "\xE4\xB8\xAD";

TEST(UrlEncode, EncodesBytesAsTheTableSays) {
  // With keep_unreserved, letters, digits, '-' and '.' stay as they are, and anything else, '_'
  // and '~' included, becomes %XX in upper-case hex. to_utf8 converts the text before encoding.
  struct Case {
    string text;
    bool keep_unreserved;
    bool to_utf8;
    string expected;
  } cases[] = {
      {"abc", false, false, "%61%62%63"},
      {"abc", true, false, "abc"},
      {"AZaz09-.", true, false, "AZaz09-."},
      {"_~/ +", true, false, "%5F%7E%2F%20%2B"},
      {"\n", false, false, "%0A"},
      {"\x01\xFF", true, false, "%01%FF"},
      {kMiddleGbk, false, true, "%E4%B8%AD"},
      {kMiddleGbk, true, false, "%D6%D0"},
      {"a" + kMiddleGbk, true, true, "a%E4%B8%AD"},
      {"", false, false, ""},
      {"", true, true, ""},
      {"a\0b"s, false, false, "%61%00%62"},
      {"a\0b"s, false, true, "%61"},  // a converted text ends at its NUL
  };
  for (const Case& c : cases) {
    EXPECT_EQ(net::url_encode(c.text, c.keep_unreserved, c.to_utf8), c.expected) << c.text;
  }
}

TEST(UrlDecode, DecodesEscapesDropsZeroAndKeepsGoingAfterBadOnes) {
  struct Case {
    string text;
    bool to_gbk;
    string expected;
  } cases[] = {
      {"%e4%b8%ad", true, kMiddleGbk},
      {"%E4%B8%AD", false, kMiddleUtf8},
      {"%41%4a%4A", false, "AJJ"},
      {"a+b%20c", false, "a+b c"},
      {"%00", false, ""},
      {"a%00b", false, "ab"},
      {"100%", false, "100"},  // "%" at the end: both digits missing, value 0, dropped
      {"%4", false, "@"},      // second digit missing counts as 0: 0x40
      {"%zz", false, "\xDE"},  // (-2) * 16 + (-2), low eight bits
      {"%G1x", false, "\xE1x"},
      {"%F0%9F%98%80", true, "\x94\x39\xFC\x36"},  // an emoji GBK lacks, kept by GB18030
      {"%FF", true, "?"},                          // not UTF-8
      {"", true, ""},
  };
  // '+' stays '+', and only %XX escapes are decoded. With to_gbk the decoded bytes are converted
  // from UTF-8, and bytes that are not UTF-8 become '?'.
  for (const Case& c : cases) {
    EXPECT_EQ(net::url_decode(c.text, c.to_gbk), c.expected) << c.text;
  }
}

TEST(UrlDecode, UndoesUrlEncode) {
  string all;
  // Starts at byte 1 because a decoded %00 is dropped, so byte 0 could never come back.
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(net::url_decode(net::url_encode(all)), all);
  EXPECT_EQ(net::url_decode(net::url_encode(all, true)), all);
}

TEST(FindText, StepsOverDoubleByteCharacters) {
  // start and the result are 1-based positions, with -1 for no match. A start of 0 acts as 1, and
  // an empty needle or one longer than the text gives -1.
  struct Case {
    string text;
    string what;
    int start;
    bool case_sensitive;
    int expected;
  } cases[] = {
      {"abc", "b", 1, true, 2},
      {"abc", "B", 1, true, -1},
      {"abc", "B", 1, false, 2},
      {"a:b:c", ":", 3, true, 4},
      {"a:b:c", ":", 0, true, 2},
      {"a:b:c", ":", 6, true, -1},
      {"abc", "", 1, true, -1},
      {"abc", "abcd", 1, true, -1},
      // 0x81 0x5B is one character whose second byte is "[".
      {"\x81[x[", "[", 1, true, 4},
      // The second byte "a" of a pair is not a letter to fold.
      {"\x81\x61\x41", "a", 1, false, 3},
      {"\x81\x41", "\x81\x61", 1, false, -1},
      {"x\x81\x61", "X\x81\x61", 1, false, 1},
      {"\xD6\xD0\xD6\xD0", "\xD0\xD6", 1, true, -1},
  };
  // In "\xD6\xD0\xD6\xD0" the bytes D0 D6 straddle two characters, so they do not count as a
  // match.
  for (const Case& c : cases) {
    EXPECT_EQ(net::find_text(c.text, c.what, c.start, c.case_sensitive), c.expected)
        << c.text << " / " << c.what;
  }
  // find_text_last gives the 1-based position of the last match.
  EXPECT_EQ(net::find_text_last("a:b:c", ":"), 4);
  EXPECT_EQ(net::find_text_last("abc", ":"), -1);
}

TEST(TextBetween, CutsBetweenDelimiters) {
  const string quote_escape = "#\xD2\xFD\xBA\xC5";  // "#引号"
  struct Case {
    string text;
    string left;
    string right;
    int start;
    bool case_sensitive;
    string expected;
  } cases[] = {
      {"k=v;x", "k=", ";", 1, false, "v"},
      {"b]a[", "[", "]", 1, false, ""},
      {"ab", "a", "b", 1, false, ""},
      {"none", "x", "e", 1, false, ""},
      {"[1][2]", "[", "]", 2, false, "2"},
      {"[1][2]", "[", "]", -5, false, "1"},
      {"X-UA: v\r\n", "x-ua:", "\r\n", 1, false, " v"},
      {"X-UA: v\r\n", "x-ua:", "\r\n", 1, true, ""},
      {"a=\"v\" b", "a=" + quote_escape, quote_escape, 1, false, "v"},
      {"\x81[1]", "[", "]", 1, false, ""},  // the only "[" is inside a character
  };
  // Gives the text between the first left found from start and the next right after it, or "" if
  // either is missing or nothing lies between them. A start below 1 acts as 1, and case folding
  // never applies to bytes inside a double-byte pair.
  for (const Case& c : cases) {
    EXPECT_EQ(net::text_between(c.text, c.left, c.right, c.start, c.case_sensitive), c.expected)
        << c.text;
  }
}

TEST(Spaces, TrimAndRemoveKeepCharactersWhole) {
  // Tabs are kept, and a full-width space (A1 A1) counts only when it begins on a character
  // boundary. after_colon is the text after the first colon, trimmed; trimmed strips both ends;
  // removed drops every such space.
  struct Case {
    string text;
    string after_colon;
    string trimmed;
    string removed;
  } cases[] = {
      {"  a b  ", "", "a b", "ab"},
      {"Location:   http://x:1/  ", "http://x:1/", "Location:   http://x:1/",
       "Location:http://x:1/"},
      {"Name:", "", "Name:", "Name:"},
      {"\xA1\xA1\x61", "", "a", "a"},
      {"\ta ", "", "\ta", "\ta"},
      {" \xA1\xA1 ", "", "", ""},
      {"k:\xA1\xA1v\xA1\xA1", "v", "k:\xA1\xA1v", "k:v"},
      // 啊 (B0 A1) then a full-width space: only the space goes.
      {"\xB0\xA1\xA1\xA1", "", "\xB0\xA1", "\xB0\xA1"},
      // 啊 then a lone A1 byte: no full-width space in it at all.
      {"\xB0\xA1\xA1", "", "\xB0\xA1\xA1", "\xB0\xA1\xA1"},
      {"\xB0\xA1\xA1\xB0", "", "\xB0\xA1\xA1\xB0", "\xB0\xA1\xA1\xB0"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(net::text_after_colon(c.text), c.after_colon) << c.text;
    EXPECT_EQ(net::trim_spaces(c.text), c.trimmed) << c.text;
    EXPECT_EQ(net::remove_spaces(c.text), c.removed) << c.text;
  }
}

TEST(CodePages, Utf16BufferEndsWithZeroUnit) {
  // to_utf16 returns little-endian UTF-16 bytes ending in a zero unit, and any bytes after that
  // unit are zero too.
  string buffer = net::to_utf16(kMiddleUtf8);
  ASSERT_GE(buffer.size(), 4u);
  EXPECT_EQ(buffer.size() % 2, 0u);
  EXPECT_EQ(buffer.substr(0, 4), "\x2D\x4E\0\0"s);
  EXPECT_EQ(buffer.find_first_not_of('\0', 2), string::npos);

  EXPECT_EQ(net::to_utf16(kMiddleGbk, net::kCodePageGbk).substr(0, 4), "\x2D\x4E\0\0"s);
  EXPECT_EQ(net::to_utf16(""), "\0\0"s);
  // An unknown code page gives a non-empty buffer of zeros, not an empty string.
  string unknown = net::to_utf16("abc", 1234);
  EXPECT_FALSE(unknown.empty());
  EXPECT_EQ(unknown.find_first_not_of('\0'), string::npos);

  EXPECT_EQ(net::from_utf16("\x2D\x4E\0\0"s), kMiddleGbk);  // default: the system page, 936
  EXPECT_EQ(net::from_utf16("\x2D\x4E\0\0"s, net::kCodePageUtf8), kMiddleUtf8);
  // Conversion stops at the first zero unit, so the "B" after it is dropped.
  EXPECT_EQ(net::from_utf16("A\0\0\0B\0"s, net::kCodePageUtf8), "A");
  EXPECT_EQ(net::from_utf16("\x3D\xD8"s, net::kCodePageUtf8), "?");  // lone surrogate
}

}  // namespace
