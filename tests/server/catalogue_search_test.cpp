// Search through the running catalogue: matching in Chinese and Latin without
// regard to case, the order of results, paging, and the reply's members.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>

#include "catalogue_harness.h"
#include "support/temp_dir.h"

namespace catalogue_test {
namespace {

class CatalogueSearch : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing_support::TempDir;
    const fs::path music = dir_->path() / "music";
    const std::vector<std::pair<std::string, Mp3>> files = {
        {"a.mp3", {"夜空信号", "林小北", "星光", 1.5, 0}},
        {"b.mp3", {"Blue Hour", "Mira", "Blue Hour (EP)", 2.8, 2}},
        {"c.mp3", {"blue moon", "Ada Lind", "", 1.0, 4}},
        {"d.mp3", {"Rain's Song", "Lin & Wei", "BLUE Notes", 1.0, 5}},
        {"sub/e.mp3", {"城市边缘", "林小北&苏晚", "城市", 1.0, 7}},
        {"f.mp3", {"Café Lumière", "Élodie Marchand", "Lumière", 1.0, 9}},
        {"山那边 - 阿木.mp3", {"", "", "", 1.0, 11}},
        {"g.mp3", {"100% 晴天", "小满", "", 1.0, 12}},
    };
    for (const auto& [name, tags] : files) make_mp3(music / name, tags);
    catalogue_ = new Catalogue(music, dir_->path() / "work");
  }
  static void TearDownTestSuite() {
    delete catalogue_;
    delete dir_;
  }
  void SetUp() override {
    ASSERT_TRUE(catalogue_->running());
    client_ = catalogue_->client();
  }

  static testing_support::TempDir* dir_;
  static Catalogue* catalogue_;
  std::unique_ptr<httplib::Client> client_;
};

testing_support::TempDir* CatalogueSearch::dir_ = nullptr;
Catalogue* CatalogueSearch::catalogue_ = nullptr;

TEST_F(CatalogueSearch, MatchesNamesSingersAndAlbumsWithoutRegardToCase) {
  struct Case {
    std::string key;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      // Song-name hits come first (by name), then singer hits, then album hits.
      {"blue", {"Blue Hour", "blue moon", "Rain's Song"}},
      {"BLUE", {"Blue Hour", "blue moon", "Rain's Song"}},
      {"林小北", {"城市边缘", "夜空信号"}},
      {"苏晚", {"城市边缘"}},
      {"élodie", {"Café Lumière"}},
      {"ÉLODIE", {"Café Lumière"}},
      {"ｂｌｕｅ ｍｏｏｎ",
       {"blue moon"}},                // full-width letters, as Chinese input methods type them
      {"林小北 夜空", {"夜空信号"}},  // every word must match somewhere
      {"wei blue", {"Rain's Song"}},
      {"阿木", {"山那边"}},  // untagged: song and singer come from the file name
      {"100%", {"100% 晴天"}},
      {"nothing like this", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(names_of(search(*client_, c.key)), c.names) << "key " << c.key;
  }
}

TEST_F(CatalogueSearch, AcceptsAKeywordEncodedAsGbk) {
  // 林小北 in GBK; some clients send the local code page instead of UTF-8.
  const auto reply =
      get_json(*client_, "/api/music/list?key=%C1%D6%D0%A1%B1%B1&pageNo=1&pageSize=50", {}, true);
  EXPECT_EQ(names_of(reply["data"]["list"]), (std::vector<std::string>{"城市边缘", "夜空信号"}));
}

TEST_F(CatalogueSearch, PagesPartitionTheResultInAStableOrder) {
  const auto all = search(*client_, "", 1, 50);
  ASSERT_EQ(all.size(), 8u);
  std::vector<std::string> paged;
  for (int page = 1; page <= 4; ++page) {
    const auto reply = get_json(
        *client_, "/api/music/list?key=&pageNo=" + std::to_string(page) + "&pageSize=3", {}, true);
    EXPECT_EQ(reply["data"]["total"], "8") << "total is a text on every page";
    const auto list = reply["data"]["list"];
    EXPECT_EQ(list.size(), page < 3 ? 3u : page == 3 ? 2u : 0u) << "page " << page;
    for (const auto& n : names_of(list)) paged.push_back(n);
  }
  EXPECT_EQ(paged, names_of(all));
  EXPECT_EQ(std::set<std::string>(paged.begin(), paged.end()).size(), 8u);
  // The same query again gives the same order.
  EXPECT_EQ(names_of(search(*client_, "", 1, 50)), names_of(all));
}

TEST_F(CatalogueSearch, BadPagingValuesFallBackToUsableOnes) {
  for (const std::string& query :
       std::vector<std::string>{"pageNo=0&pageSize=2", "pageNo=-5&pageSize=2",
                                "pageNo=x&pageSize=2", "pageNo=1&pageSize=99999999999999999999"}) {
    const auto reply = get_json(*client_, "/api/music/list?key=blue&" + query, {}, true);
    EXPECT_EQ(reply["code"], 200) << query;
    EXPECT_FALSE(reply["data"]["list"].empty()) << query;
  }
}

TEST_F(CatalogueSearch, ReplyCarriesTheMembersThePlayerReads) {
  const auto raw =
      client_->Get("/api/music/list?key=" + encode_every_byte("100%") + "&pageNo=1&pageSize=50");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->get_header_value("Content-Type"), "application/json; charset=utf-8");
  // The player percent-decodes the whole reply: a raw "%" would be eaten there.
  EXPECT_EQ(raw->body.find('%'), std::string::npos) << raw->body;

  const auto reply = get_json(*client_, "/api/music/list?key=b&pageNo=1&pageSize=50", {}, true);
  EXPECT_EQ(reply["code"], 200);
  EXPECT_EQ(reply["msg"], "success");
  ASSERT_TRUE(reply["data"]["total"].is_string());
  const std::regex minutes(R"(\d\d:\d\d)");
  for (const auto& item : reply["data"]["list"]) {
    ASSERT_TRUE(item["rid"].is_number_unsigned()) << item;
    EXPECT_EQ(item["musicrid"], "MUSIC_" + std::to_string(item["rid"].get<std::uint32_t>()));
    ASSERT_TRUE(item["duration"].is_number_integer()) << item;
    const int seconds = item["duration"].get<int>();
    const std::string shown = item["songTimeMinutes"];
    ASSERT_TRUE(std::regex_match(shown, minutes)) << shown;
    EXPECT_EQ(std::stoi(shown.substr(0, 2)) * 60 + std::stoi(shown.substr(3)), seconds);
    EXPECT_TRUE(item["album"].is_string());
    EXPECT_TRUE(item["artist"].is_string());
    const std::string pic = item["pic"];
    ASSERT_EQ(pic.rfind(catalogue_->base() + "/", 0), 0u) << pic;
    const auto picture = client_->Get(pic.substr(catalogue_->base().size()));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    EXPECT_EQ(picture->get_header_value("Content-Type").rfind("image/", 0), 0u);
  }
  const auto blue = search(*client_, "Blue Hour");
  ASSERT_FALSE(blue.empty());
  EXPECT_EQ(blue[0]["duration"], 3) << "2.8 s rounds to 3";
  EXPECT_EQ(blue[0]["album"], "Blue Hour (EP)");
}

// Each word of a key is a pass over the library: a key of 20,000 words on a
// few thousand tracks kept an event thread busy for a second, and four of them
// stopped the service.
TEST(CatalogueSearchCost, KeysOfThousandsOfWordsDoNotHoldTheService) {
  testing_support::TempDir dir;
  const fs::path music = dir.path() / "music";
  make_mp3(music / "Song - Singer.mp3", {"Song", "Singer", "Quiet Quarry", 1.0, 0});
  for (int i = 0; i < 4000; ++i) {
    fs::create_hard_link(music / "Song - Singer.mp3",
                         music / ("Song " + std::to_string(i) + ".mp3"));
  }
  Catalogue catalogue(music, dir.path() / "work");
  ASSERT_TRUE(catalogue.running());

  std::string key = "q";
  for (int i = 1; i < 20000; ++i) key += "+q";
  std::vector<std::unique_ptr<RawClient>> hostile;
  for (int i = 0; i < 4; ++i) {
    hostile.push_back(std::make_unique<RawClient>(catalogue.port()));
    ASSERT_TRUE(hostile.back()->send("GET /api/music/list?key=" + key +
                                     "&pageNo=1&pageSize=5 HTTP/1.1\r\nHost: localhost\r\n\r\n"));
  }
  const auto start = std::chrono::steady_clock::now();
  auto client = catalogue.client();
  const auto res = client->Get("/");
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_LT(waited, std::chrono::seconds(1)) << "an ordinary request waited behind the long keys";
  for (auto& c : hostile) {
    std::string reply;
    ASSERT_TRUE(c->read_replies(reply, 1, 30000));
    // The key is still a search: every track has a "q" in its album.
    EXPECT_NE(decode_percent(reply).find("\"total\":\"4001\""), std::string::npos)
        << reply.substr(0, 400);
  }
}

}  // namespace
}  // namespace catalogue_test
