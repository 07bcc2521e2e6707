/*
 * Checks that the catalogue URL builders join the bases read from the environment with their paths
 * and query values. Search keywords arrive as GBK and are sent as percent-escaped UTF-8 bytes,
 * while ids and chart values go in as given.
 */
#include "catalogue/service_urls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "text/gbk.h"

namespace {

class ServiceUrls : public ::testing::Test {
 protected:
  void SetUp() override {
    // The catalogue base ends in a slash, yet the expected URLs hold only one before "api", so
    // joining must not add a second.
    setenv("TUNEWELL_CATALOGUE_BASE", "http://127.0.0.1:9/", 1);
    setenv("TUNEWELL_KUWO_WEB_BASE", "http://web.test", 1);
    setenv("TUNEWELL_KUWO_MOBILE_BASE", "https://m.test:8443", 1);
  }
};

TEST_F(ServiceUrls, SearchEncodesEveryByteOfTheUtf8Keyword) {
  struct Case {
    std::string keyword;  // GBK
    int page;
    std::string url;
  };
  const std::string base = "http://127.0.0.1:9/api/music/list?key=";
  const Case cases[] = {
      {"abc", 1, base + "%61%62%63&pageNo=1&pageSize=50"},
      {text::utf8_to_gbk("阿刁"), 2, base + "%E9%98%BF%E5%88%81&pageNo=2&pageSize=50"},
      {"", 3, base + "&pageNo=3&pageSize=50"},
      {"a b&c=/", 10, base + "%61%20%62%26%63%3D%2F&pageNo=10&pageSize=50"},
  };
  // Every byte is escaped, letters included, so "abc" becomes %61%62%63, and an empty keyword
  // leaves "key=" bare.
  for (const auto& c : cases) EXPECT_EQ(catalogue::search_url(c.keyword, c.page), c.url);
}

TEST_F(ServiceUrls, IdsAndChartValuesGoInUnchanged) {
  EXPECT_EQ(catalogue::link_url("40098317"), "http://127.0.0.1:9/api/music/link?rid=40098317");
  EXPECT_EQ(catalogue::lyric_url("94239"),
            "https://m.test:8443/newh5/singles/songinfoandlrc?musicId=94239");
  EXPECT_EQ(catalogue::chart_url(93, "4b0b6b17-3c5a-88bf-7c60-1b8f7b9e2e40"),
            "http://web.test/api/www/bang/bang/musicList?bangId=93&pn=1&rn=80&httpsStatus=1"
            "&reqId=4b0b6b17-3c5a-88bf-7c60-1b8f7b9e2e40");
}

}  // namespace
