// Lyrics from the ".lrc" beside a track: both time layouts, UTF-8 and GBK, the
// player's own one-line form; times sent as seconds with decimals.
#include <gtest/gtest.h>

#include <regex>

#include "catalogue_harness.h"
#include "support/temp_dir.h"

namespace catalogue_test {
namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;  // time, line

// One track of the fixture, with an optional lyric file beside it and the lines the reply must
// hold.
struct LyricCase {
  std::string name;
  std::string lrc_name;  // beside "<name>.mp3"; empty: no lyric file
  // Written to the lyric file byte for byte.
  std::string bytes;
  Lines expected;  // empty: "lrclist" is null
};

// 你好 and 世界 in GBK.
const std::string kGbkHello = "\xC4\xE3\xBA\xC3";
const std::string kGbkWorld = "\xCA\xC0\xBD\xE7";

std::vector<LyricCase> lyric_cases() {
  return {
      {"mmss_utf8",
       "mmss_utf8.lrc",
       "[ti:夜空信号]\n[ar:林小北]\n[00:00.00]夜空信号 - 林小北\n[00:24.40]风吹过旧站台\n"
       "[02:50.04]灯还亮着\n[01:05.5]I'm still here\n",
       {{"0.0", "夜空信号 - 林小北"},
        {"24.4", "风吹过旧站台"},
        {"65.5", "I'm still here"},
        {"170.04", "灯还亮着"}}},
      {"seconds_utf8",
       "seconds_utf8.lrc",
       "[0.0]Title\n[12.5]first\n[31.25]second\n[100]third\n",
       {{"0.0", "Title"}, {"12.5", "first"}, {"31.25", "second"}, {"100.0", "third"}}},
      {"mmss_gbk",
       "mmss_gbk.lrc",
       "[00:01.00]" + kGbkHello + "\r\n[00:03.20]" + kGbkWorld + "\r\n",
       {{"1.0", "你好"}, {"3.2", "世界"}}},
      {"seconds_gbk",
       "seconds_gbk.lrc",
       "[1.5]" + kGbkHello + "\n[3.2]" + kGbkWorld,
       {{"1.5", "你好"}, {"3.2", "世界"}}},
      // What the player writes when it downloads a track: no line breaks.
      {"one_line",
       "one_line.lrc",
       "[0.0]夜空信号 - 林小北[1.99]词：林小北[24.4]风吹过旧站台",
       {{"0.0", "夜空信号 - 林小北"}, {"1.99", "词：林小北"}, {"24.4", "风吹过旧站台"}}},
      {"repeated_tags",
       "repeated_tags.lrc",
       "\xEF\xBB\xBF[00:10.00][00:30.00]chorus\n[00:20.00]verse\n[offset:500]\n",
       {{"9.5", "chorus"}, {"19.5", "verse"}, {"29.5", "chorus"}}},
      // A byte-order mark in front of GBK text: the mark is no promise of UTF-8.
      {"bom_gbk", "bom_gbk.lrc", "\xEF\xBB\xBF[00:01.00]" + kGbkHello + "\n", {{"1.0", "你好"}}},
      {"percent_line", "percent_line.lrc", "[00:01.00]100% love\n", {{"1.0", "100% love"}}},
      {"upper_extension", "upper_extension.LRC", "[00:02.00]shout\n", {{"2.0", "shout"}}},
      {"empty_file", "empty_file.lrc", "", {}},
      {"only_tags", "only_tags.lrc", "[ti:nothing timed]\n[ar:nobody]\n", {}},
      {"no_file", "", "", {}},
  };
}

// SetUp writes every case's track and lyric file and starts a new catalogue, so each test begins
// from the same library.
class CatalogueLyric : public testing::Test {
 protected:
  void SetUp() override {
    // Each track gets its own tone number.
    int tone = 0;
    for (const auto& c : lyric_cases()) {
      make_mp3(music_ / (c.name + ".mp3"), {c.name, "Singer", "Album", 1.0, tone++});
      if (!c.lrc_name.empty()) testing_support::write_file(music_ / c.lrc_name, c.bytes);
    }
    catalogue_ = std::make_unique<Catalogue>(music_, dir_.path() / "work");
    ASSERT_TRUE(catalogue_->running());
    client_ = catalogue_->client();
  }

  nlohmann::json lyric(const std::string& id) {
    return get_json(*client_, "/newh5/singles/songinfoandlrc?musicId=" + id, {}, true);
  }

  testing_support::TempDir dir_;
  fs::path music_ = dir_.path() / "music";
  std::unique_ptr<Catalogue> catalogue_;
  std::unique_ptr<httplib::Client> client_;
};

// Each time must be digits, a point and one to three decimals. Cases with no timed lines, or no
// file, must give a null "lrclist" rather than an empty array.
TEST_F(CatalogueLyric, ReadsEveryLayoutAndEncodingAsSecondsTexts) {
  const std::regex seconds(R"(\d+\.\d{1,3})");
  for (const auto& c : lyric_cases()) {
    const auto rid = rid_of(*client_, c.name);
    ASSERT_NE(rid, 0u) << c.name;
    const auto reply = lyric(std::to_string(rid));
    EXPECT_EQ(reply["status"], 200) << c.name;
    EXPECT_EQ(reply["msg"], "成功") << c.name;
    const auto& data = reply["data"];
    EXPECT_EQ(data["songinfo"]["songName"], c.name);
    EXPECT_EQ(data["songinfo"]["artist"], "Singer");
    if (c.expected.empty()) {
      EXPECT_TRUE(data["lrclist"].is_null()) << c.name << ": " << data["lrclist"];
      continue;
    }
    ASSERT_TRUE(data["lrclist"].is_array()) << c.name;
    Lines got;
    for (const auto& line : data["lrclist"]) {
      ASSERT_TRUE(line["time"].is_string()) << c.name;
      EXPECT_TRUE(std::regex_match(line["time"].get<std::string>(), seconds)) << line;
      got.emplace_back(line["time"], line["lineLyric"]);
    }
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// Reads the raw body, not the decoded JSON, so a "%" anywhere in the bytes is caught.
TEST_F(CatalogueLyric, RawReplyHasNoPercentSignForThePlayersDecoding) {
  const auto rid = rid_of(*client_, "percent_line");
  const auto raw = client_->Get("/newh5/singles/songinfoandlrc?musicId=" + std::to_string(rid));
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->body.find('%'), std::string::npos) << raw->body;
}

// Both tracks are added after the service started. A lyric link pointing outside the music folder
// yields null and leaks none of its text; a link to one_line.lrc inside it yields that file's
// three lines.
TEST_F(CatalogueLyric, ALinkedLyricIsReadOnlyWhenItStaysInsideTheFolder) {
  testing_support::write_file(dir_.path() / "outside.lrc", "[00:01.00]private words\n");
  make_mp3(music_ / "escape.mp3", {"escape", "Singer", "", 1.0, 20});
  fs::create_symlink(dir_.path() / "outside.lrc", music_ / "escape.lrc");
  make_mp3(music_ / "inside.mp3", {"inside", "Singer", "", 1.0, 21});
  fs::create_symlink(music_ / "one_line.lrc", music_ / "inside.lrc");

  const auto escape = lyric(std::to_string(rid_of(*client_, "escape")));
  EXPECT_EQ(escape["status"], 200);
  EXPECT_TRUE(escape["data"]["lrclist"].is_null()) << escape;
  EXPECT_EQ(escape.dump().find("private words"), std::string::npos);

  const auto inside = lyric(std::to_string(rid_of(*client_, "inside")));
  ASSERT_TRUE(inside["data"]["lrclist"].is_array()) << inside;
  EXPECT_EQ(inside["data"]["lrclist"].size(), 3u);
}

// Unlike the link endpoint, this reply keeps a "data" member, set to null, together with status
// 301.
TEST_F(CatalogueLyric, UnknownIdsGetStatus301AndNoData) {
  for (const std::string& id :
       std::vector<std::string>{"1", "abc", "", "-5", "99999999999999999999"}) {
    const auto reply = lyric(id);
    EXPECT_EQ(reply["status"], 301) << id;
    EXPECT_EQ(reply["msg"], "音乐查询失败") << id;
    EXPECT_TRUE(reply.contains("data") && reply["data"].is_null()) << id;
  }
}

}  // namespace
}  // namespace catalogue_test
