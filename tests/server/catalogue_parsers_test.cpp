// The catalogue's small parsers, case by case: lyric time texts, byte ranges,
// and telling GBK from Latin-1 in old tags.
#include <gtest/gtest.h>

#include "server/address_filter.h"
#include "server/byte_range.h"
#include "server/lrc.h"
#include "server/text_codec.h"

namespace {

// Milliseconds become seconds with trailing zeros dropped but at least one decimal kept. So 24400
// gives "24.4", 60000 gives "60.0", 1005 gives "1.005", and a negative time gives "0.0".
TEST(CatalogueParsers, SecondsTextsHaveOneToThreeDecimals) {
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {0, "0.0"},      {24400, "24.4"}, {170040, "170.04"}, {1005, "1.005"},
      {60000, "60.0"}, {999, "0.999"},  {-5, "0.0"},        {3723450, "3723.45"},
  };
  for (const auto& [ms, text] : cases) EXPECT_EQ(server::seconds_text(ms), text) << ms;
}

// Lines come out sorted by time. A colon before hundredths reads like a point, so [01:02:50] is
// 62.5 s. Digits past the third decimal are cut off, so 62.04001 gives 62040 ms. A positive offset
// moves lines earlier and stops at 0, while a negative one moves them later. Tags that are no time
// are dropped when they stand alone, and kept as text inside a line.
TEST(CatalogueParsers, TimeTagsInEveryLayout) {
  struct Case {
    std::string lrc;
    std::vector<std::pair<std::int64_t, std::string>> lines;
  };
  const std::vector<Case> cases = {
      {"[01:02.50]a", {{62500, "a"}}},
      {"[01:02]a", {{62000, "a"}}},
      {"[01:02:50]a", {{62500, "a"}}},  // hundredths after a colon
      {"[62.5]a", {{62500, "a"}}},
      {"[62.04001]a", {{62040, "a"}}},
      {"[0.0]a[1.5]b", {{0, "a"}, {1500, "b"}}},
      {"[00:03.00][00:01.00]x", {{1000, "x"}, {3000, "x"}}},
      {"[00:01.00]a [b] c", {{1000, "a [b] c"}}},  // brackets that are no time stay text
      {"[00:01.00]", {{1000, ""}}},
      {"[ti:x]\n[by:y]\nplain text\n[xx:01.00]no\n[0a:01.00]no\n[00:01.00 no", {}},
      {"[00:75.00]lenient", {{75000, "lenient"}}},  // seconds past 59 still mean seconds
      {"[offset:-1000]\n[00:01.00]late", {{2000, "late"}}},
      {"[offset:+5000]\n[00:01.00]clamped", {{0, "clamped"}}},
      {"  [00:01.00]  padded  \r", {{1000, "padded"}}},
  };
  // Only time and text are compared for each parsed line.
  for (const auto& c : cases) {
    std::vector<std::pair<std::int64_t, std::string>> got;
    for (const auto& l : server::parse_lrc(c.lrc)) got.emplace_back(l.time_ms, l.text);
    EXPECT_EQ(got, c.lines) << c.lrc;
  }
}

// For a size of 100: a suffix of -10 gives bytes 90 to 99, and ends past the file are cut to its
// size. A start at or past the size, a zero-length suffix, and any range on an empty file cannot
// be satisfied. Reversed, multiple, foreign-unit, spaced or malformed headers fall back to the
// whole file. An overflowing start cannot be satisfied; an overflowing end or suffix is clamped.
TEST(CatalogueParsers, RangeHeaders) {
  using D = server::RangeDecision;
  struct Case {
    std::string header;
    std::int64_t size;
    D::Kind kind;
    std::int64_t first, length;
  };
  const std::vector<Case> cases = {
      {"", 100, D::kWhole, 0, 0},
      {"bytes=0-9", 100, D::kPartial, 0, 10},
      {"BYTES=10-", 100, D::kPartial, 10, 90},
      {"bytes=-10", 100, D::kPartial, 90, 10},
      {"bytes=-1000", 100, D::kPartial, 0, 100},
      {"bytes=90-1000", 100, D::kPartial, 90, 10},
      {"bytes=100-", 100, D::kUnsatisfiable, 0, 0},
      {"bytes=-0", 100, D::kUnsatisfiable, 0, 0},
      {"bytes=0-", 0, D::kUnsatisfiable, 0, 0},
      {"bytes=9-5", 100, D::kWhole, 0, 0},
      {"bytes=0-1,3-4", 100, D::kWhole, 0, 0},
      {"items=0-9", 100, D::kWhole, 0, 0},
      {"bytes=x-9", 100, D::kWhole, 0, 0},
      {"bytes=99999999999999999999-", 100, D::kUnsatisfiable, 0, 0},
      {"bytes=9223372036854775807-", 100, D::kUnsatisfiable, 0, 0},
      {"bytes=0-99999999999999999999", 100, D::kPartial, 0, 100},
      {"bytes=-99999999999999999999", 100, D::kPartial, 0, 100},
      {"bytes = 0-9", 100, D::kWhole, 0, 0},
      {"bytes=0 - 9", 100, D::kWhole, 0, 0},
      {"bytes=abc", 100, D::kWhole, 0, 0},
      {"bytes=", 100, D::kWhole, 0, 0},
      {"bytes=-", 100, D::kWhole, 0, 0},
  };
  for (const auto& c : cases) {
    const auto d = server::decide_range(c.header, c.size);
    EXPECT_EQ(d.kind, c.kind) << c.header;
    // first and length are checked only for partial answers.
    if (c.kind == D::kPartial) {
      EXPECT_EQ(d.first, c.first) << c.header;
      EXPECT_EQ(d.length, c.length) << c.header;
    }
  }
}

TEST(CatalogueParsers, GbkTextIsToldFromLatin1) {
  // Mixed ASCII and GBK must still count as GBK, while a lone high byte, as in the Latin-1 cases,
  // must not.
  EXPECT_TRUE(server::looks_like_gbk_text("\xC1\xD6\xD0\xA1\xB1\xB1"));       // 林小北
  EXPECT_TRUE(server::looks_like_gbk_text("Live \xC1\xD6\xD0\xA1\xB1\xB1"));  // mixed with ASCII
  EXPECT_FALSE(server::looks_like_gbk_text("Caf\xE9"));                       // Latin-1 café
  EXPECT_FALSE(server::looks_like_gbk_text("Beyonc\xE9 Knowles"));
  EXPECT_FALSE(server::looks_like_gbk_text("plain"));
  EXPECT_EQ(server::gb18030_to_utf8("\xC1\xD6\xD0\xA1\xB1\xB1"), "林小北");
  // The byte-order mark picks the decoding for the two-byte case. After a UTF-8 mark, the text is
  // still checked and decoded as GBK when it is not valid UTF-8.
  EXPECT_EQ(server::text_file_to_utf8("\xFF\xFE\x97\x67\x0F\x5C"), "林小");      // UTF-16LE
  EXPECT_EQ(server::text_file_to_utf8("\xEF\xBB\xBF\xC1\xD6\xD0\xA1"), "林小");  // mark, then GBK
  EXPECT_EQ(server::text_file_to_utf8("\xEF\xBB\xBF林小"), "林小");
  // Folding lowers case and turns full-width letters into ASCII, but leaves ß as it is.
  EXPECT_EQ(server::fold_for_match("ÀÉÎ ＡＢＣ Straße"), "àéî abc straße");
}

TEST(CatalogueParsers, AllowedAddressRanges) {
  struct Case {
    std::string listen;  // the defaults for this listening address, when `ranges` is empty
    std::string ranges;
    std::vector<std::pair<std::string, bool>> clients;
  };
  const std::vector<Case> cases = {
      {"127.0.0.1",
       "",
       {{"127.0.0.1", true},
        {"127.9.9.9", true},
        {"::1", true},
        {"192.168.1.5", false},
        {"10.0.0.1", false}}},
      {"0.0.0.0",
       "",
       {{"127.0.0.1", true},
        {"192.168.1.5", true},
        {"10.200.0.1", true},
        {"172.16.3.4", true},
        {"172.32.0.1", false},
        {"8.8.8.8", false},
        {"fd12::1", true},
        {"2001:db8::1", false},
        {"::ffff:192.168.0.9", true}}},
      {"",
       "192.168.1.0/24, 10.1.2.3",
       {{"192.168.1.200", true},
        {"192.168.2.1", false},
        {"10.1.2.3", true},
        {"10.1.2.4", false},
        {"127.0.0.1", false},
        {"not an address", false}}},
      {"", "0.0.0.0/0", {{"8.8.8.8", true}, {"::ffff:1.2.3.4", true}}},
      {"", "2001:db8::/32", {{"2001:db8:ffff::1", true}, {"2001:db9::1", false}}},
  };
  for (const auto& c : cases) {
    server::AddressFilter filter;
    if (c.ranges.empty()) {
      filter = server::AddressFilter::defaults_for(c.listen);
    } else {
      ASSERT_TRUE(filter.add(c.ranges)) << c.ranges;
    }
    for (const auto& [client, allowed] : c.clients) {
      EXPECT_EQ(filter.allows(client), allowed) << c.listen << c.ranges << " " << client;
    }
  }
  for (const std::string bad :
       {"", "10.0.0.0/33", "10.0.0.0/", "host.lan", "::1/129", "1.2.3.4/-1", "10.0.0.0/8,junk"}) {
    server::AddressFilter filter;
    EXPECT_FALSE(filter.add(bad)) << bad;
    EXPECT_TRUE(filter.empty()) << bad;
  }
}

}  // namespace
