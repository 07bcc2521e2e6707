// The two charts: the csrf header must equal the kw_token cookie; bangId 93
// lists the most recently added tracks, 158 the most played.
#include <gtest/gtest.h>

#include <regex>

#include "catalogue_harness.h"
#include "support/temp_dir.h"

namespace catalogue_test {
namespace {

// Used by chart() for both the csrf header and the kw_token cookie; the first test also sends its
// lower-case form to show that the comparison keeps letter case.
constexpr const char* kToken = "QT7MZK2RWB";
// The cookie text the player sends with every chart request.
const std::string kPlayerCookie =
    "_ga=WZ9.7.7145727859.7161915982; _gid=NU9.4.277225536.8626233263; _gat=1; kw_token=" +
    std::string(kToken);

// Builds the chart request path. pn and rn default to page 1 of 80, which holds every track in
// these tests, and reqId is a fixed value; chart_target(93, 2, 2) asks for the second page of two.
std::string chart_target(int bang, int pn = 1, int rn = 80) {
  return "/api/www/bang/bang/musicList?bangId=" + std::to_string(bang) +
         "&pn=" + std::to_string(pn) + "&rn=" + std::to_string(rn) +
         "&httpsStatus=1&reqId=4b0b6b17-3c5a-88bf-7c60-1b8f7b9e2e40";
}

// Fetches a chart with both credentials set, so every test but the csrf one sees the chart itself.
nlohmann::json chart(httplib::Client& client, int bang, int pn = 1, int rn = 80) {
  return get_json(client, chart_target(bang, pn, rn),
                  {{"csrf", kToken}, {"Cookie", kPlayerCookie}});
}

// Each test gets a fresh folder of four tracks and its own running catalogue, so play counts and
// tracks added during one test never carry over to another.
class CatalogueChart : public testing::Test {
 protected:
  void SetUp() override {
    // Files dated a year apart: the first index takes their dates as "added".
    const std::vector<std::pair<std::string, int>> files = {
        {"Old", 2020}, {"Middle", 2021}, {"New", 2022}, {"Newest", 2023}};
    int tone = 0;
    for (const auto& [name, year] : files) {
      const fs::path file = music_ / (name + " - Singer.mp3");
      make_mp3(file, {name, "Singer", "Album", 1.0, tone += 2});
      // Leap days are not counted, so 2020 gives 50 × 365 × 86400 = 1,576,800,000 seconds, a
      // little before that year begins; only the order and the 365-day spacing matter.
      const auto when = std::chrono::system_clock::from_time_t((year - 1970) * 365LL * 86400);
      fs::last_write_time(file, std::chrono::file_clock::from_sys(when));
    }
    // Started only after every date is set, since its first index reads them.
    catalogue_ = std::make_unique<Catalogue>(music_, work_);
    ASSERT_TRUE(catalogue_->running());
    client_ = catalogue_->client();
  }

  // Declared first so it is built before music_ and work_, which read its path, and destroyed
  // last, after the client and catalogue that use the folder.
  testing_support::TempDir dir_;
  fs::path music_ = dir_.path() / "music";
  fs::path work_ = dir_.path() / "work";
  std::unique_ptr<Catalogue> catalogue_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(CatalogueChart, RequiresTheCsrfHeaderToEqualTheTokenCookie) {
  const std::string missing = "CSRF Token Not Found!";
  const std::string invalid = "CSRF token Invalid!";
  struct Case {
    httplib::Headers headers;
    std::string message;  // empty: the chart itself
  };
  // A missing or empty csrf header gives the missing message whatever the cookie; a csrf header
  // with no kw_token, another token, a cookie named xkw_token or a token in other letter case is
  // invalid; the header name matches in any case, and cookies after the token are allowed.
  const std::vector<Case> cases = {
      {{}, missing},
      {{{"Cookie", kPlayerCookie}}, missing},
      {{{"csrf", ""}, {"Cookie", "kw_token="}}, missing},
      {{{"csrf", kToken}}, invalid},
      {{{"csrf", kToken}, {"Cookie", "kw_token=OTHERTOKEN"}}, invalid},
      {{{"csrf", kToken}, {"Cookie", "xkw_token=" + std::string(kToken)}}, invalid},
      {{{"csrf", "qt7mzk2rwb"}, {"Cookie", kPlayerCookie}}, invalid},
      {{{"csrf", kToken}, {"Cookie", kPlayerCookie}}, ""},
      {{{"CSRF", kToken}, {"Cookie", "kw_token=" + std::string(kToken) + "; a=b"}}, ""},
  };
  // Each refusal carries a now field: a UTC time to the millisecond ending in Z.
  const std::regex iso_time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto reply = get_json(*client_, chart_target(93), cases[i].headers);
    if (cases[i].message.empty()) {
      EXPECT_EQ(reply["code"], 200) << "case " << i;
      EXPECT_EQ(reply["data"]["musicList"].size(), 4u) << "case " << i;
    } else {
      EXPECT_EQ(reply["success"], false) << "case " << i;
      EXPECT_EQ(reply["message"], cases[i].message) << "case " << i;
      EXPECT_TRUE(std::regex_match(reply.value("now", ""), iso_time)) << "case " << i << reply;
      EXPECT_FALSE(reply.contains("data")) << "case " << i;
    }
  }
}

TEST_F(CatalogueChart, RecentChartListsTheNewestAdditionsFirst) {
  auto reply = chart(*client_, 93);
  EXPECT_EQ(reply["code"], 200);
  EXPECT_EQ(reply["msg"], "success");
  // num is the chart's total as a string, not the page length: with rn=2 below it still reads 5.
  EXPECT_EQ(reply["data"]["num"], "4");
  EXPECT_TRUE(std::regex_match(reply["data"].value("pub", ""), std::regex(R"(\d{4}-\d\d-\d\d)")));
  EXPECT_EQ(names_of(reply["data"]["musicList"]),
            (std::vector<std::string>{"Newest", "New", "Middle", "Old"}));

  // Added while running, even with an old date of its own, it leads the chart.
  const fs::path fresh = music_ / "Fresh - Singer.mp3";
  make_mp3(fresh, {"Fresh", "Singer", "", 1.0, 9});
  // Copying the oldest file's time shows that a track indexed while running takes its place from
  // when it was found, not from its file date.
  fs::last_write_time(fresh, fs::last_write_time(music_ / "Old - Singer.mp3"));
  reply = chart(*client_, 93);
  EXPECT_EQ(names_of(reply["data"]["musicList"]),
            (std::vector<std::string>{"Fresh", "Newest", "New", "Middle", "Old"}));

  // pn and rn page the chart.
  reply = chart(*client_, 93, 2, 2);
  // Page 2 of size 2 over Fresh, Newest, New, Middle, Old skips the first two and yields New and
  // Middle.
  EXPECT_EQ(reply["data"]["num"], "5");
  EXPECT_EQ(names_of(reply["data"]["musicList"]), (std::vector<std::string>{"New", "Middle"}));

  // The reply is kept in a variable: a range-for over a member of a temporary
  // would read freed memory.
  const auto whole = chart(*client_, 93);
  for (const auto& item : whole["data"]["musicList"]) {
    EXPECT_TRUE(item["rid"].is_number_unsigned()) << item;
    EXPECT_TRUE(item["duration"].is_number_integer()) << item;
    // musicrid is MUSIC_ followed by the decimal rid, so rid 42 gives MUSIC_42.
    EXPECT_EQ(item["musicrid"], "MUSIC_" + std::to_string(item["rid"].get<std::uint32_t>()));
    EXPECT_EQ(item["artist"], "Singer");
    // Each track is 1.0 second long, shown as minutes and seconds.
    EXPECT_EQ(item["songTimeMinutes"], "00:01");
    // rfind at position 0 tests only for a prefix: the picture URL must start with the service
    // base followed by /cover/.
    EXPECT_EQ(item.value("pic", "").rfind(catalogue_->base() + "/cover/", 0), 0u) << item;
  }
}

TEST_F(CatalogueChart, MostPlayedChartCountsPlayLinksAcrossRestarts) {
  // Resolves a track's link the given number of times; each successful resolution is what the
  // most-played chart counts.
  const auto play = [&](const std::string& name, int times) {
    const auto rid = rid_of(*client_, name);
    ASSERT_NE(rid, 0u) << name;
    for (int i = 0; i < times; ++i) {
      EXPECT_TRUE(
          get_json(*client_, "/api/music/link?rid=" + std::to_string(rid)).contains("data"));
    }
  };
  play("Middle", 3);
  play("Old", 1);
  play("Newest", 2);
  // A failed resolution is no play.
  get_json(*client_, "/api/music/link?rid=1");
  // Ordered by plays 3, 2 and 1; New, never played, still appears, last.
  const std::vector<std::string> expected = {"Middle", "Newest", "Old", "New"};
  EXPECT_EQ(names_of(chart(*client_, 158)["data"]["musicList"]), expected);

  ASSERT_EQ(catalogue_->stop(), 0);
  // A new catalogue over the same music and work folders must give the same order, so the counts
  // outlive the process.
  catalogue_ = std::make_unique<Catalogue>(music_, work_);
  ASSERT_TRUE(catalogue_->running());
  client_ = catalogue_->client();
  EXPECT_EQ(names_of(chart(*client_, 158)["data"]["musicList"]), expected);
}

TEST_F(CatalogueChart, UnknownChartHasNoList) {
  // 0, a number between the two chart ids and a large one all lie outside the two known charts.
  for (const int bang : {0, 16, 999999}) {
    const auto reply = chart(*client_, bang);
    EXPECT_NE(reply["code"], 200) << bang;
    EXPECT_FALSE(reply.contains("data")) << bang;
  }
}

}  // namespace
}  // namespace catalogue_test
