// The platform's code page conversions: program text (code page 936) and UTF-8
// to UTF-16 and back, ASCII texts taking a shortcut that must agree.
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::from_wide;
using platform::kCodePageGbk;
using platform::kCodePageUtf8;
using platform::to_wide;

TEST(CodePage, WidensAndNarrowsAsciiAndWideTexts) {
  struct Case {
    std::string label;
    std::string gbk;
    std::u16string wide;
  };
  const std::vector<Case> cases = {
      {"empty", "", u""},
      {"ASCII", "Track 001 - Singer.mp3", u"Track 001 - Singer.mp3"},
      {"controls, NUL and DEL", std::string("a\0\t\r\n\x7F", 6),
       std::u16string(u"a\0\t\r\n\x7F", 6)},
      {"GBK", "\xD6\xD0\xCE\xC4 mp3", u"\u4E2D\u6587 mp3"},
      {"GB18030 four bytes", "\x94\x39\xFC\x36", u"\U0001F600"},
      {"ASCII after a double byte",
       "\xD6\xD0"
       "A",
       u"\u4E2D"
       "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(to_wide(c.gbk, kCodePageGbk), c.wide);
    EXPECT_EQ(from_wide(c.wide, kCodePageGbk), c.gbk);
  }
  EXPECT_EQ(to_wide("plain", kCodePageUtf8), u"plain");
  EXPECT_EQ(from_wide(u"plain", kCodePageUtf8), "plain");
  EXPECT_EQ(to_wide("\xE4\xB8\xAD", kCodePageUtf8), u"\u4E2D");
  // A code page it does not serve gives nothing, ASCII or not.
  EXPECT_EQ(to_wide("plain", 12345), u"");
  EXPECT_EQ(from_wide(u"plain", 12345), "");
  // A byte no character starts with becomes "?".
  EXPECT_EQ(to_wide("a\xFF"
                    "b",
                    kCodePageGbk),
            u"a?b");
}

}  // namespace
