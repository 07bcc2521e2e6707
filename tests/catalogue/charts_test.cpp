// The two chart lists loaded by the main window's start-up, against a
// loopback server standing in for Kuwo's chart endpoint.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTabBar>
#include <string>
#include <vector>

#include "catalogue/charts.h"
#include "main_window_fixture.h"
#include "support/recording_server.h"
#include "support/serve_events.h"

namespace {

using catalogue_test::MainWindowTest;
using testing_support::RecordedRequest;
using testing_support::RecordingServer;
using testing_support::Reply;
namespace units = shell::units;

// The whole Cookie header line the program sends is compared against this value, so the two must
// change together.
const std::string kCookie =
    "_ga=WZ9.7.7145727859.7161915982; _gid=NU9.4.277225536.8626233263; _gat=1; "
    "kw_token=QT7MZK2RWB";

// A chart reply of `count` songs whose ids name the chart and position; rid is
// a number, as the chart endpoint sends it.
std::string chart_json(int bang_id, int count) {
  // Songs are joined with commas into the musicList array. The rid for position i of chart b is
  // b*1000+i, so chart 93 position 1 gives 93001 and every row can be checked by number.
  std::string list;
  for (int i = 0; i < count; ++i) {
    if (i) list += ",";
    // n, such as "93-1", is appended to the artist, picture and name, so each cell can be matched
    // to its chart and position.
    const std::string n = std::to_string(bang_id) + "-" + std::to_string(i);
    list += R"({"musicrid":"MUSIC_1","artist":"林小北&苏晚)" + n + R"(","pic":"https://img.test/)" +
            n + R"(.jpg","rid":)" + std::to_string(bang_id * 1000 + i) +
            R"(,"duration":173,"songTimeMinutes":"02:53","name":"夜空信号%41)" + n +
            R"(","payInfo":{"play":"1100"}})";
  }
  // Wraps the songs in the envelope the program reads. A count of zero gives an empty musicList
  // array.
  return R"({"code":200,"curTime":1765530000123,"data":{"num":"300","musicList":[)" + list + "]}}";
}

// Takes the bangId value up to the next '&'; 7 is the length of "bangId=". With no '&' after it,
// find gives npos and substr takes the rest of the target. The result is an empty string when the
// target has no bangId.
std::string bang_of(const RecordedRequest& r) {
  const auto at = r.target().find("bangId=");
  return at == std::string::npos ? ""
                                 : r.target().substr(at + 7, r.target().find('&', at) - at - 7);
}

class Charts : public MainWindowTest {
 protected:
  // Every chart request gets `rows` songs for its own bangId, but only when its csrf header
  // carries the token that kCookie also holds. Any other request gets the refusal body instead.
  void serve_charts(int rows) {
    server.set_handler([rows](const RecordedRequest& r) {
      // The endpoint refuses requests whose token pair does not match.
      if (r.header("csrf") != "QT7MZK2RWB")
        return Reply::text(R"({"success":false,"message":"CSRF Token Not Found!"})");
      return Reply::text(chart_json(std::stoi(bang_of(r)), rows));
    });
  }
  RecordingServer server;
};

// Only the second base passed to start points at the server; the other two are dead_base(). The
// recorded requests are therefore only the two chart requests.
TEST_F(Charts, StartUpAsksForBothChartsWithTheFixedTokenHeadersInOrder) {
  serve_charts(3);
  start(catalogue_test::dead_base(), server.base_url(), catalogue_test::dead_base());
  const auto requests = server.requests();
  // One request per chart, with none repeated.
  ASSERT_EQ(requests.size(), 2u);
  const std::string path = "/api/www/bang/bang/musicList";
  EXPECT_EQ(requests[0].request_line, "GET " + path + "?bangId=93&pn=1&rn=80&httpsStatus=1&reqId=" +
                                          "4b0b6b17-3c5a-88bf-7c60-1b8f7b9e2e40 HTTP/1.1");
  EXPECT_EQ(requests[1].request_line, "GET " + path +
                                          "?bangId=158&pn=1&rn=80&httpsStatus=1&reqId=" +
                                          "2f5e1a92-a0d0-58cf-e3b4-4c1c3d6f9a34 HTTP/1.1");
  // Host and User-Agent are dropped before comparing. The check covers the remaining header lines
  // and their order, with a Referer that repeats the request's own target.
  for (const auto& r : requests) {
    std::vector<std::string> ours;  // the lines the program sends, in order
    for (const auto& line : r.header_lines)
      if (line.rfind("Host:", 0) != 0 && line.rfind("User-Agent:", 0) != 0) ours.push_back(line);
    EXPECT_EQ(ours, (std::vector<std::string>{
                        "csrf: QT7MZK2RWB",
                        "Referer: " + server.base_url() + r.target(),
                        "Accept: */*",
                        "Accept-Language: zh-cn",
                        "Content-Type: application/x-www-form-urlencoded",
                        "Cookie: " + kCookie,
                    }));
    // Despite the form Content-Type, each chart request is a GET with an empty body.
    EXPECT_EQ(r.body, "");
  }
  // The first cell of each list's first row is the rid: 93*1000+0 and 158*1000+0. This shows each
  // reply landed in its own list.
  EXPECT_EQ(rows(units::kChartSoaringList)[0][0], "93000");
  EXPECT_EQ(rows(units::kChartDouyinList)[0][0], "158000");
}

TEST_F(Charts, EightyEntriesFillEightyRowsInReplyOrderAndNoMore) {
  // Nothing is reachable at start. Each case then points TUNEWELL_KUWO_WEB_BASE at a fresh server
  // and loads the first chart directly.
  start(catalogue_test::dead_base(), catalogue_test::dead_base(), catalogue_test::dead_base());
  struct Case {
    int entries;
    int rows;
  };
  // The cases are a full page, a short page, an over-long reply and an empty list. An empty list
  // must leave no rows at all, not even a status line.
  for (const Case c : {Case{80, 80}, Case{5, 5}, Case{85, 80}, Case{0, 0}}) {
    RecordingServer web;
    web.set_handler([&c](const RecordedRequest& r) {
      return Reply::text(chart_json(std::stoi(bang_of(r)), c.entries));
    });
    setenv("TUNEWELL_KUWO_WEB_BASE", web.base_url().c_str(), 1);
    // The list is emptied first, so the count reflects only this load.
    ui->rows_clear(units::kChartSoaringList);
    catalogue::load_chart(*ui, 93, "r", units::kChartSoaringList);
    settle();
    const auto rows = this->rows(units::kChartSoaringList);
    // For 85 entries this is 80: rows 93000 to 93079 stay in reply order, and the last five
    // entries are dropped.
    ASSERT_EQ(static_cast<int>(rows.size()), c.rows) << c.entries;
    for (int i = 0; i < c.rows; ++i)
      ASSERT_EQ(rows[i][0], std::to_string(93000 + i)) << "row " << i;
    if (c.rows > 0) {
      // Numbers show as their digits; the reply is UTF-8 only, never percent-decoded.
      EXPECT_EQ(rows[1], (std::vector<std::string>{"93001", "夜空信号%4193-1", "林小北&苏晚93-1",
                                                   "02:53", "https://img.test/93-1.jpg"}));
    }
  }
}

// A list that holds only its status line: the text in the song column, no track.
const std::vector<std::vector<std::string>> status_only(const std::string& text) {
  // Five cells, matching the chart rows' columns; only column 1 holds the text.
  return {{"", text, "", "", ""}};
}

// Start-up must still show the main window when every base is unreachable. The connection failure
// is shown inside each chart list instead of stopping the program.
TEST_F(Charts, AnUnreachableEndpointSaysSoInBothChartsAndTheProgramStarts) {
  start(catalogue_test::dead_base(), catalogue_test::dead_base(), catalogue_test::dead_base());
  EXPECT_TRUE(ui->window_exists(units::kMainWindowId));
  EXPECT_TRUE(ui->flag(units::kMainWindow, shell::Prop::visible));
  EXPECT_EQ(rows(units::kChartSoaringList), status_only("无法连接服务：127.0.0.1"));
  EXPECT_EQ(rows(units::kChartDouyinList), status_only("无法连接服务：127.0.0.1"));
  // The status line is no track: a double-click queues nothing.
  show_tab(2);
  // Row 0 here is the status row itself.
  select_row(units::kChartSoaringList, 0);
  act(units::kChartSoaringList, shell::kDoubleClick);
  EXPECT_EQ(ui->row_count(units::kQueueList), 0);
}

// A real click on tab `page` of the right-hand tab control, posted to its
// strip; the caller serves it.
void post_tab_click(int page) {
  // The widget's object name is "unit_" plus the unit number as eight zero-padded upper-case hex
  // digits; unit 0x2a gives "unit_0000002A".
  const QString name =
      QStringLiteral("unit_") +
      QStringLiteral("%1").arg(units::kTabs.unit, 8, 16, QLatin1Char('0')).toUpper();
  // Every top-level window is searched and the last match wins. If no strip is found, the test
  // fails at ASSERT_NE.
  QTabBar* strip = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* tabs = top->findChild<QWidget*>(name))
      strip = tabs->findChild<QTabBar*>(QStringLiteral("tab_strip"));
  ASSERT_NE(strip, nullptr);
  // A press then a release at the tab's centre; the release carries no held buttons. The events
  // are only posted and do nothing until the caller processes events.
  const QPointF at = strip->tabRect(page).center();
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
    QCoreApplication::postEvent(
        strip, new QMouseEvent(type, at, strip->mapToGlobal(at), Qt::LeftButton,
                               type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                               Qt::NoModifier));
}

// Charts that failed at start are asked again by a click on their tab, once
// per click however often it is clicked while the reply is on its way; a
// chart shown is not asked again.
TEST_F(Charts, AChartThatFailedAtStartIsAskedAgainWhenItsTabIsClicked) {
  // Both charts fail at start. The server is only named afterwards, through the environment
  // variable that load_chart reads.
  start(catalogue_test::dead_base(), catalogue_test::dead_base(), catalogue_test::dead_base());
  ASSERT_EQ(rows(units::kChartSoaringList), status_only("无法连接服务：127.0.0.1"));
  serve_charts(3);
  setenv("TUNEWELL_KUWO_WEB_BASE", server.base_url().c_str(), 1);
  // The bangId of every request recorded so far, in arrival order.
  const auto asked = [this] {
    std::vector<std::string> bangs;
    for (const auto& r : server.requests()) bangs.push_back(bang_of(r));
    return bangs;
  };

  // Both clicks are queued before either is served, so the second one lands while the first chart
  // request is pending.
  post_tab_click(2);
  post_tab_click(2);
  testing_support::process_events();
  settle();
  EXPECT_EQ(asked(), std::vector<std::string>{"93"});
  EXPECT_EQ(rows(units::kChartSoaringList).size(), 3u);
  // The second chart stays on its status line until its own tab is clicked.
  EXPECT_EQ(rows(units::kChartDouyinList), status_only("无法连接服务：127.0.0.1"));
  // Clicking tab 1 asks for the second chart. The later clicks on tabs 0, 1 and 2 find both charts
  // shown and ask for nothing.
  post_tab_click(1);
  testing_support::process_events();
  settle();
  post_tab_click(0);
  post_tab_click(1);
  post_tab_click(2);
  testing_support::process_events();
  settle();
  EXPECT_EQ(asked(), (std::vector<std::string>{"93", "158"}));
  EXPECT_EQ(rows(units::kChartDouyinList).size(), 3u);
}

TEST_F(Charts, ARefusedReplyLeavesItsChartEmptyABrokenOneSaysSoAndTheOtherLoads) {
  // The first chart gets a refusal body and the second gets two songs.
  server.set_handler([](const RecordedRequest& r) {
    if (bang_of(r) == "93")
      return Reply::text(R"({"success":false,"message":"CSRF token Invalid!"})");
    return Reply::text(chart_json(158, 2));
  });
  start(catalogue_test::dead_base(), server.base_url(), catalogue_test::dead_base());
  // A refused reply leaves zero rows and no status line, unlike a failed connection.
  EXPECT_EQ(ui->row_count(units::kChartSoaringList), 0);
  EXPECT_EQ(ui->row_count(units::kChartDouyinList), 2);

  RecordingServer broken;
  // The reply holds 80 songs but is cut after 2000 bytes. The list must then show the read-failure
  // status line rather than partial rows.
  Reply cut = Reply::text(chart_json(93, 80));
  cut.fault = Reply::Fault::cut_body;
  cut.fault_at = 2000;
  // route answers this one path, in place of a handler that looks at every request.
  broken.route("/api/www/bang/bang/musicList", cut);
  setenv("TUNEWELL_KUWO_WEB_BASE", broken.base_url().c_str(), 1);
  catalogue::load_chart(*ui, 93, "r", units::kChartSoaringList);
  settle();
  EXPECT_EQ(rows(units::kChartSoaringList), status_only("无法读取回复：127.0.0.1"));
}

}  // namespace
