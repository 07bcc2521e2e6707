/*
 * Tests how track file names are built from GBK song and singer text. safe_name_part replaces only
 * slashes, NUL and control bytes, and track_file_name joins song and singer into one component cut
 * to at most 255 UTF-8 bytes. path_in_folder refuses anything that is not a single component.
 */
#include "catalogue/track_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/gbk.h"

namespace {

using catalogue::path_in_folder;
using catalogue::safe_name_part;
using catalogue::track_file_name;

// Cases are written in UTF-8 and converted, because the functions under test work on GBK bytes.
std::string gbk(std::string_view utf8) {
  return text::utf8_to_gbk(utf8);
}

TEST(SafeNamePart, ReplacesSlashesAndControlBytesOnly) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Dots are left alone, so "../../etc/passwd" keeps its dots and a bare ".." passes; backslash,
  // colon, "?" and "*" pass through too.
  const Case cases[] = {
      {"Rain's Song", "Rain's Song"},
      {"AC/DC", "AC_DC"},
      {"../../etc/passwd", ".._.._etc_passwd"},
      {std::string("a\0b", 3), "a_b"},
      {"tab\there\nnl\x7f", "tab_here_nl_"},
      {"..", ".."},
      {"a\\b:c?*", "a\\b:c?*"},
      // GBK characters whose trail byte is "\\" or "[" stay whole.
      {gbk("阿刁 (Live)"), gbk("阿刁 (Live)")},
      {"\x81\x5c", "\x81\x5c"},
      // A byte of 0x80 and above before "/", NUL or control bytes takes none of them with it.
      {"\xC1/\xC1/..", "\xC1_\xC1_.."},
      {std::string("\xC1\0\xC1\n\xC1\t\xC1\x1b", 8), "\xC1_\xC1_\xC1_\xC1_"},
      {"\xFF\x7F", "\xFF_"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_name_part(c.in), c.out) << c.in;
}

TEST(TrackFileName, JoinsSongAndSingerAsASingleComponent) {
  EXPECT_EQ(track_file_name("X", "Y", ".mp3"), "X - Y.mp3");
  EXPECT_EQ(track_file_name(gbk("夜空信号"), gbk("林小北&苏晚"), ".lrc"),
            gbk("夜空信号 - 林小北&苏晚.lrc"));
  // The singer "/" becomes "_", so the result is one component that path_in_folder accepts.
  EXPECT_EQ(track_file_name("..", "/", ".mp3"), ".. - _.mp3");
  EXPECT_EQ(track_file_name("", "", ".mp3"), " - .mp3");
}

TEST(TrackFileName, LongNamesAreCutOnCharacterBoundariesToFitTheDisk) {
  // 300 characters of three UTF-8 bytes each make 900 bytes, so the name must be cut; the 250
  // lower bound checks the cut wastes only a few bytes.
  std::string song;
  for (int i = 0; i < 300; ++i) song += gbk("歌");  // 3 bytes each in UTF-8
  const std::string name = track_file_name(song, "Y", ".mp3");
  const std::string utf8 = text::gbk_to_utf8(name);
  EXPECT_LE(utf8.size(), 255u);
  EXPECT_GE(utf8.size(), 250u);
  EXPECT_EQ(utf8.substr(utf8.size() - 4), ".mp3");
  // A half character converts back as '?', so finding none means no character was split.
  EXPECT_EQ(utf8.find('?'), std::string::npos) << "a character was cut in half";
  // A four-byte GB18030 character (an emoji) is kept or dropped whole.
  std::string emoji_song(249, 'a');
  emoji_song += gbk("😀");
  const std::string cut = text::gbk_to_utf8(track_file_name(emoji_song, "", ".mp3"));
  EXPECT_EQ(cut.find('?'), std::string::npos);
  EXPECT_LE(cut.size(), 255u);
}

TEST(TrackFileName, HostileBytesNeverMakeANameTooLongOrWithASlash) {
  // Malformed GBK: lead bytes with no trail, lead bytes before "/" or "\n", an unfinished
  // four-byte sequence, a lone 0x80, and a stray lead byte after a character.
  const std::vector<std::string> units = {"\xC1/",
                                          "\x81",
                                          "\xFF",
                                          "\x81\x30",
                                          "\xC1\n",
                                          "\x80"
                                          "a",
                                          gbk("歌") + "\xFE"};
  for (const auto& unit : units) {
    // Repeat counts from 60 to 256 in steps of 7 put names on both sides of the limit, measured
    // after conversion to UTF-8.
    for (int repeat = 60; repeat < 260; repeat += 7) {
      std::string song;
      for (int i = 0; i < repeat; ++i) song += unit;
      const std::string name = track_file_name(song, unit, ".mp3");
      EXPECT_LE(text::gbk_to_utf8(name).size(), 255u) << unit << " x" << repeat;
      EXPECT_EQ(name.find('/'), std::string::npos);
      EXPECT_EQ(name.find('\n'), std::string::npos);
    }
  }
}

TEST(PathInFolder, RefusesAnythingButOneComponent) {
  EXPECT_EQ(path_in_folder("/music", "X - Y.mp3"), "/music/X - Y.mp3");
  // The folder is joined as given, so a trailing slash yields a double slash; only the name is
  // checked.
  EXPECT_EQ(path_in_folder("/prog/", "X - Y.mp3"), "/prog//X - Y.mp3");
  for (const std::string& bad :
       std::vector<std::string>{"", ".", "..", "a/b", std::string("a\0b", 3)})
    EXPECT_EQ(path_in_folder("/music", bad), "") << bad;
}

}  // namespace
