// The program's own settings file against real files: reads, writes that keep
// every other line, and refused or damaged input.
#include "platform/settings_file.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

using platform::SettingsFile;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// Content is the whole file; expected is what number("k", -7, -1000, 1000) returns, with -7 the
// fallback.
struct NumberCase {
  const char* what;
  std::string content;
  long long expected;
};

TEST(SettingsFile, ReadsNumbersAndFallsBackOnAnythingElse) {
  const std::vector<NumberCase> cases = {
      {"missing key", "other=3\n", -7},
      {"plain", "k=12\n", 12},
      {"negative", "k=-40\n", -40},
      {"spaces around key and value, CRLF", "  k \t= 5 \r\n", 5},
      {"first of two wins", "k=1\nk=2\n", 1},
      {"not a number", "k=12px\n", -7},
      {"empty", "k=\n", -7},
      {"above the range", "k=1001\n", -7},
      {"below the range", "k=-1001\n", -7},
      {"comment is no key", "#k=4\n", -7},
      {"binary junk", std::string("k=\0\xff", 4) + "\n", -7},
  };
  // One file is rewritten for each case and read by a new SettingsFile, so nothing carries over
  // between cases.
  TempDir dir;
  const std::string path = dir.str() + "/tunewell.conf";
  for (const NumberCase& c : cases) {
    write_file(path, c.content);
    // Out-of-range values are not clamped: 1001 gives the fallback -7, not 1000.
    EXPECT_EQ(SettingsFile(path).number("k", -7, -1000, 1000), c.expected) << c.what;
  }
  // A missing file gives the fallback, 9.
  EXPECT_EQ(SettingsFile(dir.str() + "/none.conf").number("k", 9, 0, 10), 9);
}

TEST(SettingsFile, WritesItsLineAndKeepsTheOthers) {
  TempDir dir;
  const std::string path = dir.str() + "/tunewell.conf";
  SettingsFile settings(path);
  EXPECT_TRUE(settings.set_number("lyric.top", 40));  // creates the file
  EXPECT_EQ(read_file(path), "lyric.top=40\n");
  // The file is replaced behind the object's back. The next writes edit the new content: lyric.top
  // in place, the new key appended at the end.
  write_file(path, "# mine\nlyric.top=40\nnewer.key=歌词\n");
  EXPECT_TRUE(settings.set_number("lyric.top", -5));
  EXPECT_TRUE(settings.set_text("lyric.locked", "0"));
  EXPECT_EQ(read_file(path), "# mine\nlyric.top=-5\nnewer.key=歌词\nlyric.locked=0\n");
  EXPECT_EQ(settings.text("newer.key"), "歌词");
  EXPECT_EQ(settings.number("lyric.top", 0, -100, 100), -5);

  // Nothing that could not be read back the same is written.
  for (const char* key : {"", "a=b", "#a", "a\nb", " a"}) EXPECT_FALSE(settings.set_text(key, "1"));
  // A line break in the value is refused like one in the key, and the file is left unchanged.
  EXPECT_FALSE(settings.set_text("a", "1\nb=2"));
  EXPECT_EQ(read_file(path), "# mine\nlyric.top=-5\nnewer.key=歌词\nlyric.locked=0\n");

  // An unwritable place reports failure.
  EXPECT_FALSE(SettingsFile(dir.str() + "/missing/folder/x.conf").set_number("a", 1));
}

}  // namespace
