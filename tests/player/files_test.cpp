// The file adapter on real folders: wildcard search (case, files only, folder
// order, GBK names) and whole-file reads and writes.
#include "platform/files.h"
#include "text/disk_names.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "support/temp_dir.h"
#include "text/gbk.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// Names are written as UTF-8 in the source and handed to the file adapter in GBK, the encoding its
// patterns and paths take here.
std::string gbk(std::string_view utf8) {
  return text::utf8_to_gbk(utf8);
}

TEST(Files, WildcardMatch) {
  struct Case {
    std::string pattern, name;
    bool match;
  };
  // ASCII case is ignored, "*" may match nothing, and an empty pattern matches only an empty name.
  // "*a*b" on "xaybzb" needs backtracking: stopping at the first "b" after "a" leaves "zb"
  // unmatched, so the final "b" must be the last one.
  const std::vector<Case> cases = {
      {"*.mp3", "a.mp3", true},
      {"*.mp3", "A.MP3", true},
      {"*.mp3", "b.Mp3", true},
      {"*.mp3", ".mp3", true},
      {"*.mp3", "x.mp3.mp3", true},
      {"*.mp3", "a.mp3x", false},
      {"*.mp3", "a.mp", false},
      {"*.mp3", "mp3", false},
      {"a?c", "abc", true},
      {"a?c", "a" + gbk("列") + "c", true},  // "?" is one character, not one byte
      {"a?c", "ac", false},
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
      {"*" + gbk("列") + "*", gbk("我的列表.mp3"), true},
      {"*a*b", "xaybzb", true},
      // Case folding never touches the second byte of a double-byte character.
      {"\x81"
       "A",
       "\x81"
       "a",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern + " / " + c.name);
    EXPECT_EQ(platform::wildcard_match(c.pattern, c.name), c.match);
  }
}

TEST(Files, FindsFilesOnlyInFolderOrder) {
  TempDir dir;
  // The names cover mixed-case extensions, a double extension, a file that is not mp3 and a CJK
  // name stored in UTF-8 on disk.
  for (const char* name : {"b.mp3", "A.MP3", "c.Mp3", "notes.txt", "歌曲 - 歌手.mp3", "x.mp3.mp3"})
    write_file(dir.path() / name, "x");
  // A folder, a link to a file and a dangling link all match *.mp3 by name, but only the link to a
  // real file is expected back.
  fs::create_directory(dir.path() / "folder.mp3");
  fs::create_symlink(dir.path() / "b.mp3", dir.path() / "link.mp3");
  fs::create_symlink(dir.path() / "gone", dir.path() / "broken.mp3");
  write_file(dir.path() / "\xff\xfe.mp3", "raw");  // bytes that are no UTF-8

  // The folder's own order, as the file system lists it.
  std::vector<std::string> expected;
  // The expected list is built in directory_iterator's order rather than sorted, so the check
  // holds on any file system. Each UTF-8 name is expected back in GBK, and the raw-byte name in
  // the form name_from_disk gives it.
  for (const auto& e : fs::directory_iterator(dir.path())) {
    std::string n = e.path().filename().string();
    for (const char* want : {"b.mp3", "A.MP3", "c.Mp3", "歌曲 - 歌手.mp3", "x.mp3.mp3", "link.mp3"})
      if (n == want) expected.push_back(gbk(n));
    if (n == "\xff\xfe.mp3") expected.push_back(text::name_from_disk(n));
  }
  // Six readable names plus the raw-byte one. A different count means the setup went wrong, not
  // find_files.
  ASSERT_EQ(expected.size(), 7u);
  // The pattern is lower case, yet A.MP3 and c.Mp3 must be found.
  EXPECT_EQ(platform::find_files(gbk(dir.str()) + "/*.mp3"), expected);
  // The name found opens the very file whose bytes it carries.
  EXPECT_EQ(platform::read_whole_file(gbk(dir.str()) + "/" + text::name_from_disk("\xff\xfe.mp3")),
            "raw");
}

TEST(Files, FindsUnderGbkFolderNames) {
  TempDir dir;
  write_file(dir.path() / "音乐" / "一.mp3", "x");
  // The folder part of the pattern is GBK too, and the upper-case pattern still finds the
  // lower-case file.
  EXPECT_EQ(platform::find_files(gbk(dir.str() + "/音乐/*.MP3")),
            std::vector<std::string>{gbk("一.mp3")});
  // A missing folder, and a pattern that goes through a file, both give an empty list.
  EXPECT_TRUE(platform::find_files(gbk(dir.str() + "/missing/*.mp3")).empty());
  EXPECT_TRUE(platform::find_files(gbk(dir.str() + "/音乐/一.mp3/*.mp3")).empty());
}

TEST(Files, ReadsWholeFiles) {
  TempDir dir;
  // The six bytes hold a NUL, a 0xFF and CRLF, so the read must be binary and untranslated.
  const std::string bytes("a\0b\xff\r\n", 6);
  write_file(dir.path() / "歌.lrc", bytes);
  EXPECT_EQ(platform::read_whole_file(gbk(dir.str() + "/歌.lrc")), bytes);
  // The second argument bounds the size: 6 bytes are allowed, while at 5 the read gives nullopt
  // rather than a cut-off string.
  EXPECT_EQ(platform::read_whole_file(gbk(dir.str() + "/歌.lrc"), 6), bytes);
  EXPECT_EQ(platform::read_whole_file(gbk(dir.str() + "/歌.lrc"), 5), std::nullopt);
  EXPECT_EQ(platform::read_whole_file(gbk(dir.str() + "/none.lrc")), std::nullopt);
  // A folder cannot be read as a file.
  EXPECT_EQ(platform::read_whole_file(dir.str()), std::nullopt);
  write_file(dir.path() / "empty", "");
  // An empty file gives an empty string, which is distinct from nullopt.
  EXPECT_EQ(platform::read_whole_file(dir.str() + "/empty"), std::string());
}

TEST(Files, WritesWholeFilesSafely) {
  TempDir dir;
  std::string path = gbk(dir.str() + "/下载/歌.mp3");
  // The write fails instead of creating the missing folder.
  EXPECT_FALSE(platform::write_whole_file(path, "x"));  // no such folder
  fs::create_directory(dir.path() / "下载");
  ASSERT_TRUE(platform::write_whole_file(path, std::string("1\0"
                                                           "2",
                                                           3)));
  EXPECT_EQ(read_file(dir.path() / "下载" / "歌.mp3"), std::string("1\0"
                                                                   "2",
                                                                   3));
  ASSERT_TRUE(platform::write_whole_file(path, "new"));
  EXPECT_EQ(read_file(dir.path() / "下载" / "歌.mp3"), "new");
  // After two writes only the song is in the folder, so no temporary file was left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "下载"), {}), 1);

  // Through a link the target is replaced and the link stays.
  write_file(dir.path() / "target.ini", "old");
  fs::create_symlink(dir.path() / "target.ini", dir.path() / "link.ini");
  ASSERT_TRUE(platform::write_whole_file(dir.str() + "/link.ini", "new"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.ini"));
  EXPECT_EQ(read_file(dir.path() / "target.ini"), "new");
}

TEST(Files, WholeFileWritesReplaceAllOrNothing) {
  TempDir dir;
  const std::string file = (dir.path() / "a.lrc").string();
  write_file(file, "old content that is longer");
  // The old content is longer, so a kept tail would show here.
  ASSERT_TRUE(platform::write_whole_file(file, std::string("new\0x", 5)));
  EXPECT_EQ(read_file(file), std::string("new\0x", 5));
  // Writing nothing leaves a zero-length file rather than removing it.
  ASSERT_TRUE(platform::write_whole_file(file, ""));
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::file_size(file), 0u);
  EXPECT_FALSE(platform::write_whole_file((dir.path() / "no/a.lrc").string(), "x"));
  // The failed write left nothing behind; only a.lrc remains.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
}

TEST(Files, ReplacedFilesKeepTheirPermissionsAndAnUncommittedOneLeavesNoTrace) {
  TempDir dir;
  const fs::path file = dir.path() / "private.ini";
  write_file(file, "old");
  // The owner-only mode 0600 must survive the replace.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(platform::write_whole_file(file.string(), "new"));
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // A new file gets the ordinary permissions (0666 less the umask), not the
  // private ones of a temporary file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ASSERT_TRUE(platform::write_whole_file((dir.path() / "fresh.lrc").string(), "x"));
  // With a umask of 022, for example, this expects 0644.
  EXPECT_EQ(
      static_cast<mode_t>(fs::status(dir.path() / "fresh.lrc").permissions() & fs::perms::all),
      0666 & ~mask);
  {
    // A ReplacingFile destroyed without commit() keeps the old content and removes its temporary,
    // so only private.ini and fresh.lrc remain.
    platform::ReplacingFile abandoned(file.string());
    ASSERT_TRUE(abandoned.ok());
    ASSERT_TRUE(abandoned.write("half"));
  }
  EXPECT_EQ(read_file(file), "new");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 2);
}

// A large file goes to disk in whole blocks past the page cache and its tail
// through the ordinary path: every size and piece size lands byte for byte,
// and one abandoned part-way leaves the old file and no temporary behind.
TEST(Files, LargeFilesLandWholeWhateverTheirSizeAndPieces) {
  TempDir dir;
  const fs::path file = dir.path() / "song.mp3";
  struct Case {
    std::size_t size;
    std::size_t piece;
  };
  // The sizes run from empty and one byte, through just under 4096, exactly 1 MiB and one byte
  // past it, to 3.5 MiB plus 3. The last case is 5 MiB written in 3 MiB pieces, so its second
  // piece is only 2 MiB.
  const Case cases[] = {{0, 1},
                        {1, 1},
                        {4095, 1000},
                        {1 << 20, 1 << 20},
                        {(1 << 20) + 1, 65536},
                        {(7 << 20) / 2 + 3, 102400},
                        {5 << 20, 3 << 20}};
  for (const Case& c : cases) {
    std::string bytes(c.size, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
    // Every case reuses one path, so each commit replaces the previous case's file.
    platform::ReplacingFile out(file.string(), /*large=*/true);
    ASSERT_TRUE(out.ok());
    // substr stops at the end, so the last piece is whatever remains: 4095 bytes in pieces of 1000
    // end with 95.
    for (std::size_t at = 0; at < bytes.size(); at += c.piece)
      ASSERT_TRUE(out.write(std::string_view(bytes).substr(at, c.piece))) << c.size;
    ASSERT_TRUE(out.commit()) << c.size;
    EXPECT_EQ(read_file(file), bytes) << c.size << " in pieces of " << c.piece;
  }
  {
    platform::ReplacingFile abandoned(file.string(), /*large=*/true);
    ASSERT_TRUE(abandoned.write(std::string(3 << 20, 'x')));
  }
  // The abandoned 3 MiB write leaves the 5 MiB from the last committed case and no temporary file.
  EXPECT_EQ(fs::file_size(file), 5u << 20);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
