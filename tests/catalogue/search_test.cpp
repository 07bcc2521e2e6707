// Search with paging through the real main window, against a loopback server
// standing in for the catalogue service and recording every request.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QScrollBar>

#include <string>
#include <vector>

#include "json/replies.h"
#include "main_window_fixture.h"
#include "support/recording_server.h"
#include "support/serve_events.h"

namespace {

using catalogue_test::gbk;
using catalogue_test::MainWindowTest;
using testing_support::RecordedRequest;
using testing_support::RecordingServer;
using testing_support::Reply;
namespace units = shell::units;

// A search reply page: `count` songs whose ids say page and position.
std::string search_page_json(int page, int count) {
  std::string list;
  for (int i = 0; i < count; ++i) {
    if (i) list += ",";
    const std::string n = std::to_string(page) + "-" + std::to_string(i);
    list += R"({"rid":)" + std::to_string(page * 1000 + i) + R"(,"musicrid":"MUSIC_1","name":"歌)" +
            n + R"(","artist":"手)" + n +
            R"(","album":"","duration":199,"songTimeMinutes":"03:19",)" +
            R"("pic":"http://img.test/)" + n + R"(.jpg"})";
  }
  return R"({"code":200,"msg":"success","data":{"total":"424","list":[)" + list + "]}}";
}

std::string query_value(const std::string& target, const std::string& key) {
  const auto at = target.find(key + "=");
  if (at == std::string::npos) return "<none>";
  const auto from = at + key.size() + 1;
  return target.substr(from, target.find('&', from) - from);
}

class Search : public MainWindowTest {
 protected:
  void SetUp() override {
    // Each page answers with 50 rows, unless the test says otherwise.
    server.set_handler([this](const RecordedRequest& r) {
      if (r.target().rfind("/api/music/list?", 0) != 0) return Reply::text("", 404);
      const int page = std::stoi(query_value(r.target(), "pageNo"));
      return Reply::text(search_page_json(page, rows_per_page));
    });
    start(server.base_url(), catalogue_test::dead_base(), catalogue_test::dead_base());
  }
  std::vector<std::string> sent_pages() const {
    std::vector<std::string> pages;
    for (const auto& r : server.requests()) pages.push_back(query_value(r.target(), "pageNo"));
    return pages;
  }
  std::string mode() const { return state.core.search().load_more ? "加载更多" : "搜索"; }

  RecordingServer server;
  int rows_per_page = 50;
};

TEST_F(Search, EnterTwiceAppendsPageTwoBelowPageOne) {
  type_keyword("abc");
  press_enter();
  EXPECT_EQ(mode(), "加载更多");
  press_enter();
  EXPECT_EQ(sent_pages(), (std::vector<std::string>{"1", "2"}));
  const auto rows = this->rows(units::kSearchList);
  ASSERT_EQ(rows.size(), 100u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"1000", "歌1-0", "手1-0", "03:19",
                                               "http://img.test/1-0.jpg"}));
  EXPECT_EQ(rows[49][0], "1049");
  EXPECT_EQ(rows[50][0], "2000");
  EXPECT_EQ(rows[99][1], "歌2-49");
  EXPECT_EQ(state.core.search().page, 2);

  // The request is the bare GET: the default headers, no cookie, no body.
  const auto first = server.requests()[0];
  EXPECT_EQ(first.request_line, "GET /api/music/list?key=%61%62%63&pageNo=1&pageSize=50 HTTP/1.1");
  EXPECT_EQ(first.header("Referer"), server.base_url() + first.target());
  EXPECT_EQ(first.header("Cookie"), "");
  EXPECT_EQ(first.body, "");
}

// The results list's own scroll bar, moved to its end as a wheel or drag does.
void scroll_results_to_end() {
  const QString name =
      QStringLiteral("unit_") +
      QStringLiteral("%1").arg(units::kSearchList.unit, 8, 16, QLatin1Char('0')).toUpper();
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* view = top->findChild<QAbstractItemView*>(name)) {
      QScrollBar* bar = view->verticalScrollBar();
      bar->setValue(bar->maximum());
      return;
    }
  ADD_FAILURE() << "no results list";
}

// Paging as users of other players know it: the list says what it waits for,
// scrolling to its end asks the next page (one at a time), and a short page
// ends it with "没有更多了" after which scrolling asks nothing; Enter still does.
TEST_F(Search, ScrollingToTheEndLoadsTheNextPageOneAtATimeUntilAShortPage) {
  const std::vector<std::string> searching{"", "正在搜索…", "", "", ""};
  const std::vector<std::string> loading{"", "正在加载…", "", "", ""};
  show_tab(2);
  type_keyword("abc");
  ui->raise(units::kSearchBox, shell::kKeyDown, {13, 0, 0});
  EXPECT_EQ(rows(units::kSearchList), std::vector<std::vector<std::string>>{searching});
  EXPECT_EQ(ui->number(units::kTabs, shell::Prop::current_index), 0) << "the results show";
  settle();
  ASSERT_EQ(ui->row_count(units::kSearchList), 50);

  ui->raise(units::kSearchList, shell::kListScrolledToEnd);
  ui->raise(units::kSearchList, shell::kListScrolledToEnd);  // while page 2 is on its way
  EXPECT_EQ(row(units::kSearchList, 50), loading);
  settle();
  EXPECT_EQ(sent_pages(), (std::vector<std::string>{"1", "2"}));
  ASSERT_EQ(ui->row_count(units::kSearchList), 100);
  EXPECT_EQ(row(units::kSearchList, 99)[0], "2049");

  rows_per_page = 10;
  scroll_results_to_end();
  testing_support::process_events();
  settle();
  EXPECT_EQ(sent_pages(), (std::vector<std::string>{"1", "2", "3"}));
  ASSERT_EQ(ui->row_count(units::kSearchList), 111);
  EXPECT_EQ(row(units::kSearchList, 110), (std::vector<std::string>{"", "没有更多了", "", "", ""}));
  act(units::kSearchList, shell::kListScrolledToEnd);
  EXPECT_EQ(sent_pages().size(), 3u) << "no more after a short page";
  rows_per_page = 50;
  press_enter();
  EXPECT_EQ(sent_pages().back(), "4") << "Enter pages on as before";
  ASSERT_TRUE(state.core.more_to_load()) << "a full page: there may be more";
  // A keyword edited meanwhile is not paged by scrolling.
  type_keyword("abd");
  act(units::kSearchList, shell::kListScrolledToEnd);
  EXPECT_EQ(sent_pages().size(), 4u);
}

TEST_F(Search, EditingTheKeywordStartsANewListAtPageOne) {
  type_keyword("abc");
  press_enter();
  press_enter();
  press_enter();
  type_keyword("abd");  // one character changed
  EXPECT_EQ(mode(), "搜索");
  press_enter();
  EXPECT_EQ(sent_pages(), (std::vector<std::string>{"1", "2", "3", "1"}));
  const auto requests = server.requests();
  EXPECT_EQ(query_value(requests.back().target(), "key"), "%61%62%64");
  const auto rows = this->rows(units::kSearchList);
  ASSERT_EQ(rows.size(), 50u);
  EXPECT_EQ(rows[0][0], "1000");
}

TEST_F(Search, KeywordsAreSentAsPercentEncodedUtf8) {
  struct Case {
    std::string keyword;
    std::string sent;
  };
  const Case cases[] = {
      {"abc", "%61%62%63"},
      {"阿刁", "%E9%98%BF%E5%88%81"},
      {"a b+c", "%61%20%62%2B%63"},
  };
  for (const auto& c : cases) {
    server.clear_requests();
    type_keyword(c.keyword);
    press_enter();
    ASSERT_EQ(server.request_count(), 1u) << c.keyword;
    EXPECT_EQ(query_value(server.requests()[0].target(), "key"), c.sent) << c.keyword;
  }
}

TEST_F(Search, EnterSkipsTheHintAndAnEmptyBoxButThePictureButtonDoesNot) {
  // The box starts with the hint.
  EXPECT_EQ(caption_of(units::kSearchBox), "歌曲名或歌手名");
  press_enter();
  type_keyword("");
  press_enter();
  EXPECT_EQ(server.request_count(), 0u);

  act(units::kSearchButton, shell::kButtonClicked);
  type_keyword("歌曲名或歌手名");
  act(units::kSearchButton, shell::kButtonClicked);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(query_value(requests[0].target(), "key"), "");
  EXPECT_EQ(query_value(requests[1].target(), "key"),
            "%E6%AD%8C%E6%9B%B2%E5%90%8D%E6%88%96%E6%AD%8C%E6%89%8B%E5%90%8D");
}

TEST_F(Search, OnlyEnterSearchesAndEachSearchAfterThatPagesOn) {
  type_keyword("abc");
  press_key(65);  // "A"
  press_key(9);   // Tab
  EXPECT_EQ(server.request_count(), 0u);
  press_enter();
  act(units::kSearchButton, shell::kButtonClicked);
  press_enter();
  EXPECT_EQ(sent_pages(), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(ui->row_count(units::kSearchList), 150);
}

TEST_F(Search, AnEmptyListAddsNoRowsAndANewSearchLeavesTheListEmpty) {
  type_keyword("abc");
  press_enter();
  ASSERT_EQ(ui->row_count(units::kSearchList), 50);
  rows_per_page = 0;
  press_enter();
  // The rows stay; a last row says there is no more, and is no track.
  ASSERT_EQ(ui->row_count(units::kSearchList), 51);
  EXPECT_EQ(row(units::kSearchList, 50), (std::vector<std::string>{"", "没有更多了", "", "", ""}));
  type_keyword("nothing");
  press_enter();
  EXPECT_EQ(ui->row_count(units::kSearchList), 0);
}

// A first page that failed or found nothing leaves the mode at "搜索": Enter
// again retries page 1 instead of asking for a page 2 of nothing.
TEST_F(Search, AFailedOrEmptyFirstPageIsAskedAgainByTheNextEnter) {
  struct Case {
    const char* what;
    Reply reply;
  };
  Reply cut = Reply::text(search_page_json(1, 50));
  cut.fault = Reply::Fault::cut_body;
  cut.fault_at = 100;
  const Case cases[] = {
      {"server error", Reply::text("oops", 500)},
      {"not JSON", Reply::text("<html>busy</html>")},
      {"no data.list", Reply::text(R"({"code":200,"data":{"total":"0"}})")},
      {"cut half-way", cut},
      {"no rows", Reply::text(search_page_json(1, 0))},
  };
  for (const auto& c : cases) {
    server.clear_requests();
    server.set_handler([&c](const RecordedRequest&) { return c.reply; });
    type_keyword(c.what);
    press_enter();
    EXPECT_EQ(ui->row_count(units::kSearchList), 0) << c.what;
    EXPECT_EQ(mode(), "搜索") << c.what;
    press_enter();
    EXPECT_EQ(sent_pages(), (std::vector<std::string>{"1", "1"})) << c.what;
  }
}

// A search that succeeds after one that failed or found nothing leaves no
// stale outcome on the status line.
TEST_F(Search, ASuccessReplacesTheFailureToldBefore) {
  server.set_handler([](const RecordedRequest&) { return Reply::text("busy", 503); });
  type_keyword("abc");
  press_enter();
  EXPECT_EQ(caption_of(units::kNowPlayingLabel), "无法读取回复：127.0.0.1");
  rows_per_page = 0;
  server.set_handler([this](const RecordedRequest& r) {
    return Reply::text(
        search_page_json(std::stoi(query_value(r.target(), "pageNo")), rows_per_page));
  });
  press_enter();
  EXPECT_EQ(caption_of(units::kNowPlayingLabel), "没有找到：abc");
  rows_per_page = 50;
  type_keyword("abd");
  press_enter();
  EXPECT_EQ(ui->row_count(units::kSearchList), 50);
  EXPECT_EQ(caption_of(units::kNowPlayingLabel), "");
}

// A later page that failed is asked again, not skipped.
TEST_F(Search, AFailedLaterPageIsAskedAgain) {
  type_keyword("abc");
  press_enter();
  server.set_handler([](const RecordedRequest&) { return Reply::text("busy", 503); });
  press_enter();
  EXPECT_EQ(ui->row_count(units::kSearchList), 50);
  server.set_handler([this](const RecordedRequest& r) {
    return Reply::text(search_page_json(std::stoi(query_value(r.target(), "pageNo")), 50));
  });
  press_enter();
  EXPECT_EQ(sent_pages(), (std::vector<std::string>{"1", "2", "2"}));
  EXPECT_EQ(ui->row_count(units::kSearchList), 100);
}

// A hostile server: a reply without end is cut at its limit and told, and a
// page of thousands of rows shows no more than the list's limit.
TEST_F(Search, RepliesTooLargeAreCutAndTold) {
  Reply endless = Reply::text(R"({"code":200,"data":{"list":[)");
  endless.fault = Reply::Fault::endless;
  endless.content_length = false;
  server.set_handler([&](const RecordedRequest&) { return endless; });
  type_keyword("abc");
  press_enter();
  EXPECT_EQ(caption_of(units::kNowPlayingLabel), "回复过大：127.0.0.1");
  EXPECT_EQ(ui->row_count(units::kSearchList), 0);

  server.set_handler([](const RecordedRequest&) { return Reply::text(search_page_json(1, 3000)); });
  type_keyword("abd");
  press_enter();
  EXPECT_EQ(ui->row_count(units::kSearchList), static_cast<int>(json::kMostRows));
}

TEST_F(Search, ADeadServerLeavesTheWindowWorking) {
  setenv("TUNEWELL_CATALOGUE_BASE", catalogue_test::dead_base().c_str(), 1);
  type_keyword("abc");
  press_enter();
  press_enter();
  EXPECT_EQ(ui->row_count(units::kSearchList), 0);
  EXPECT_EQ(state.core.search().page, 0) << "each retry asks the first page";
  EXPECT_TRUE(ui->window_exists(units::kMainWindowId));
}

TEST_F(Search, ReplyTextsArePercentDecodedAndShownInGbkWithTheirMarkupDecoded) {
  server.set_handler([](const RecordedRequest&) {
    return Reply::text(
        R"({"data":{"list":[{"rid":"7","name":"%E5%A4%9C%20Rain's","artist":"a&nbsp;b",)"
        R"("songTimeMinutes":"03:58","pic":""}]}})");
  });
  type_keyword("x");
  press_enter();
  EXPECT_EQ(rows(units::kSearchList),
            (std::vector<std::vector<std::string>>{{"7", "夜 Rain's", "a b", "03:58", ""}}));
}

}  // namespace
