// The INI adapter against real files: the Windows profile rules that 列表.ini
// relies on, as tables of file contents and expected reads and writes.
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/temp_dir.h"
#include "text/gbk.h"

namespace {

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// Tests write names and expected bytes as UTF-8 literals and convert them, since the profile
// functions take and return GBK bytes.
std::string gbk(std::string_view utf8) {
  return text::utf8_to_gbk(utf8);
}

struct ReadCase {
  const char* what;
  std::string content;  // file content; "<none>" = no file
  std::string section, key, fallback;
  std::size_t buffer;
  std::string expected;
};

TEST(Profile, ReadsByTheWindowsRules) {
  const std::string list = gbk("[列表]\r\n列表1=/home/user/音乐\r\n");
  // In the half-character case buffer 3 leaves room for 2 bytes: "a" plus the first byte of the
  // two-byte 列 would split it, so only "a" is kept. In the bracket case 0x81 is a GBK lead byte,
  // so the "]" after it is its trail byte and the section name is both bytes.
  const std::vector<ReadCase> cases = {
      {"missing file gives the fallback", "<none>", "s", "k", "", 10240, ""},
      {"the list file", list, gbk("列表"), gbk("列表1"), "", 10240, gbk("/home/user/音乐")},
      {"names ignore ASCII case", "[Sec]\nKey=v\n", "sEC", "kEY", "", 100, "v"},
      {"spaces around names and values", "  [ Sec ]  \n\t key \t=  v v  \n", "Sec", "key", "", 100,
       "v v"},
      {"double quotes removed", "[s]\nk=\" quoted \"\n", "s", "k", "", 100, " quoted "},
      {"single quotes removed", "[s]\nk='x'\n", "s", "k", "", 100, "x"},
      {"unmatched quotes kept", "[s]\nk=\"x'\n", "s", "k", "", 100, "\"x'"},
      {"inline text after a value is part of it", "[s]\nk=a ; b\n", "s", "k", "", 100, "a ; b"},
      {"first of two keys wins", "[s]\nk=1\nk=2\n", "s", "k", "", 100, "1"},
      {"key in a repeated section", "[s]\na=1\n[t]\nk=0\n[s]\nk=2\n", "s", "k", "", 100, "2"},
      {"comment line is no key", "[s]\n;k=1\nk=2\n", "s", "k", "", 100, "2"},
      {"key of another section", "[t]\nk=1\n", "s", "k", "d", 100, "d"},
      {"key before any section", "k=1\n[s]\n", "s", "k", "d", 100, "d"},
      {"line without = is no key", "[s]\nk\n", "s", "k", "d", 100, "d"},
      {"empty value is a value", "[s]\nk=\n", "s", "k", "d", 100, ""},
      {"fallback loses trailing spaces", "<none>", "s", "k", "def  ", 100, "def"},
      {"CR-only line ends", "[s]\rk=v\r", "s", "k", "", 100, "v"},
      {"no line break at the end", "[s]\r\nk=v", "s", "k", "", 100, "v"},
      {"cut to the buffer", "[s]\nk=0123456789\n", "s", "k", "", 5, "0123"},
      {"buffer of one byte", "[s]\nk=v\n", "s", "k", "", 1, ""},
      {"no half character at the cut", "[s]\nk=a" + gbk("列表") + "\n", "s", "k", "", 3, "a"},
      {"bracket byte inside a double-byte name", "[\x81]]\nk=v\n", "\x81]", "k", "", 100, "v"},
      {"UTF-8 file with a byte-order mark", "\xEF\xBB\xBF[列表]\n列表1=/音乐\n", gbk("列表"),
       gbk("列表1"), "", 100, gbk("/音乐")},
  };
  // A fresh folder for each case keeps files from earlier cases out; SCOPED_TRACE names the
  // failing case.
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string file = (dir.path() / "t.ini").string();
    if (c.content != "<none>") write_file(file, c.content);
    EXPECT_EQ(platform::read_profile_string(file, c.section, c.key, c.fallback, c.buffer),
              c.expected);
  }
}

TEST(Profile, LongValueKeepsWhatTheBufferHolds) {
  TempDir dir;
  std::string file = (dir.path() / "t.ini").string();
  // 10239 bytes plus a terminator exactly fill 10240, so k is read whole, and l, one byte longer,
  // is cut to the same 10239 a's.
  std::string exact(10239, 'a');
  write_file(file, "[s]\r\nk=" + exact + "\r\nl=" + exact + "b\r\n");
  EXPECT_EQ(platform::read_profile_string(file, "s", "k", "", 10240), exact);
  EXPECT_EQ(platform::read_profile_string(file, "s", "l", "", 10240), exact);
}

struct WriteCase {
  const char* what;
  std::string before;  // "<none>" = no file
  std::string section, key, value;
  std::string after;
};

TEST(Profile, WritesKeepEverythingElse) {
  // Line endings follow the file: CRLF files gain CRLF lines, LF files gain LF lines, and a new
  // file gets CRLF. An unfinished last line gets its ending before the new line is added.
  const std::vector<WriteCase> cases = {
      {"file created on first write", "<none>", gbk("列表"), gbk("列表1"), "/m",
       gbk("[列表]\r\n列表1=/m\r\n")},
      {"value replaced where it stands", "; note\r\n[other]\r\nx=1\r\n[s]\r\n  k = old \r\nz=2\r\n",
       "s", "k", "new", "; note\r\n[other]\r\nx=1\r\n[s]\r\nk=new\r\nz=2\r\n"},
      {"written key keeps its spelling", "[S]\nKey=1\n", "s", "KEY", "2", "[S]\nKey=2\n"},
      {"missing key after the section's last entry", "[s]\r\na=1\r\n\r\n[t]\r\nb=2\r\n", "s", "k",
       "v", "[s]\r\na=1\r\nk=v\r\n\r\n[t]\r\nb=2\r\n"},
      {"missing key in an empty section", "[s]\r\n[t]\r\n", "s", "k", "v", "[s]\r\nk=v\r\n[t]\r\n"},
      {"missing key on an unfinished last line", "[s]\na=1", "s", "k", "v", "[s]\na=1\nk=v\n"},
      {"missing section at the end", "[t]\r\nb=2", "s", "k", "v", "[t]\r\nb=2\r\n[s]\r\nk=v\r\n"},
      {"empty value written", "[s]\r\nk=old\r\n", "s", "k", "", "[s]\r\nk=\r\n"},
      {"comments and other lines untouched", ";a\r\n\r\nfree text\r\n[s]\r\n;k=c\r\nk=1\r\n", "s",
       "k", "2", ";a\r\n\r\nfree text\r\n[s]\r\n;k=c\r\nk=2\r\n"},
      {"UTF-8 file stays UTF-8", "\xEF\xBB\xBF[列表]\n列表1=/旧\n", gbk("列表"), gbk("列表1"),
       gbk("/新"), "\xEF\xBB\xBF[列表]\n列表1=/新\n"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string file = (dir.path() / "t.ini").string();
    if (c.before != "<none>") write_file(file, c.before);
    EXPECT_TRUE(platform::write_profile_string(file, c.section, c.key, c.value));
    EXPECT_EQ(read_file(file), c.after);
    // Reading back with a fallback that no case writes shows the key is found again, including the
    // empty value.
    EXPECT_EQ(platform::read_profile_string(file, c.section, c.key, "<fallback>", 10240), c.value);
  }
}

TEST(Profile, RefusedWritesChangeNothing) {
  TempDir dir;
  std::string file = (dir.path() / "t.ini").string();
  const std::string before = "[s]\r\nk=1\r\n";
  write_file(file, before);
  // A line break in the value, section or key would add or split lines when the file is read
  // again, so each write is refused and the file stays byte for byte.
  EXPECT_FALSE(platform::write_profile_string(file, "s", "k", "a\nb=2"));
  EXPECT_FALSE(platform::write_profile_string(file, "s\r", "k", "v"));
  EXPECT_FALSE(platform::write_profile_string(file, "s", "k\n", "v"));
  EXPECT_EQ(read_file(file), before);
  // A write into a missing folder fails, and the test checks that it creates no folder.
  EXPECT_FALSE(
      platform::write_profile_string((dir.path() / "no/such/t.ini").string(), "s", "k", "v"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "no"));
}

TEST(Profile, GbkFileNameAndModeKept) {
  TempDir dir;
  // Created under its UTF-8 name but addressed by the GBK form of the full path; the write must
  // land on that same file.
  std::string file_utf8 = (dir.path() / "列表.ini").string();
  write_file(file_utf8, "[s]\r\nk=1\r\n");
  ::chmod(file_utf8.c_str(), 0640);
  std::string file = gbk(file_utf8);
  ASSERT_TRUE(platform::write_profile_string(file, "s", "k", "2"));
  EXPECT_EQ(read_file(file_utf8), "[s]\r\nk=2\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(file_utf8.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // Nothing but the file itself is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
