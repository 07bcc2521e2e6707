// session.conf's key=value lines and the now-playing entry split into title and
// singers.
#include <gtest/gtest.h>

#include "desktop/key_value_file.h"
#include "desktop/now_playing.h"

namespace {

using desktop::KeyValues;

TEST(KeyValueFile, EveryValueComesBackAsWritten) {
  const KeyValues written = {
      {"plain", "value"},
      {"empty", ""},
      {"equals", "a=b=c"},
      {"escapes", "back\\slash\ttab\nline\rreturn"},
      {"trailing", "ends in a backslash\\"},
      {"chinese", "夜空信号\t林小北"},
      {"queue", "1"},
      {"queue", "2"},
  };
  const std::string text = desktop::format_key_values(written);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(written.size()))
      << "one line per entry:\n"
      << text;
  EXPECT_EQ(desktop::parse_key_values(text), written);
  EXPECT_EQ(desktop::values_of(written, "queue"), (std::vector<std::string>{"1", "2"}));
}

TEST(KeyValueFile, DamagedTextGivesOnlyWholeEntries) {
  const KeyValues read =
      desktop::parse_key_values("no equals sign\n=no key\r\nkey=value\r\n\nlast=unterminated");
  EXPECT_EQ(read, (KeyValues{{"key", "value"}, {"last", "unterminated"}}));
}

TEST(KeyValueFile, NumbersAreWholeNumbersOrTheFallback) {
  const KeyValues entries = {{"n", "42"},
                             {"neg", "-7"},
                             {"bad", "4x"},
                             {"empty", ""},
                             {"huge", "99999999999999999999999"}};
  struct Case {
    const char* key;
    long long expected;
  };
  for (const Case& c : {Case{"n", 42}, Case{"neg", -7}, Case{"bad", -1}, Case{"empty", -1},
                        Case{"huge", -1}, Case{"missing", -1}})
    EXPECT_EQ(desktop::number_of(entries, c.key, -1), c.expected) << c.key;
}

TEST(NowPlayingEntry, SplitsTitleAndSinger) {
  struct Case {
    std::string entry;
    std::string title;
    std::vector<std::string> artists;
  };
  const std::vector<Case> cases = {
      {"Harbor Song 1 - Mira", "Harbor Song 1", {"Mira"}},  // the queue's "song - singer"
      {"Harbor Song 1-Mira", "Harbor Song 1", {"Mira"}},    // a straight listen
      {"夜空信号 - 林小北", "夜空信号", {"林小北"}},
      {"Harbor Song 1", "Harbor Song 1", {}},  // a local file's name
      {"Song - ", "Song", {}},
      {"", "", {}},
  };
  for (const Case& c : cases) {
    std::string title = "stale";
    std::vector<std::string> artists = {"stale"};
    desktop::split_entry(c.entry, title, artists);
    EXPECT_EQ(title, c.title) << c.entry;
    EXPECT_EQ(artists, c.artists) << c.entry;
  }
}

}  // namespace
