// The window while replies are held: a loopback server keeps a reply back
// until the test lets it go, and the test acts as the user from inside the
// window's wait (a real mouse event posted to the widget, or an event raised as
// the router raises it). Also the failure texts and the queue that stops.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "catalogue/download_queue.h"
#include "catalogue/local_tracks.h"
#include "catalogue/online_play.h"
#include "catalogue_harness.h"
#include "main_window_fixture.h"
#include "media/media_player.h"
#include "platform/profile.h"
#include "platform/window_thread.h"
#include "program/handler_ids.h"
#include "shell/application.h"
#include "support/app_environment.h"
#include "support/recording_server.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using catalogue_test::gbk;
using catalogue_test::MainWindowTest;
using testing_support::RecordedRequest;
using testing_support::RecordingServer;
using testing_support::Reply;
namespace units = shell::units;
using Prop = shell::Prop;

std::string query_value(const std::string& target, const std::string& key) {
  const auto at = target.find(key + "=");
  if (at == std::string::npos) return {};
  const auto from = at + key.size() + 1;
  return target.substr(from, target.find('&', from) - from);
}

// One search row per keyword: id 1, the song named after the keyword.
std::string search_json(const std::string& song, int count) {
  std::string list;
  for (int i = 0; i < count; ++i)
    list += std::string(i ? "," : "") + R"({"rid":)" + std::to_string(i + 1) + R"(,"name":")" +
            song + R"(","artist":"S","songTimeMinutes":"01:00","pic":""})";
  return R"({"data":{"list":[)" + list + "]}}";
}

std::string chart_json() {
  return R"({"data":{"musicList":[{"rid":9,"name":"C","artist":"D","songTimeMinutes":"01:00"}]}})";
}

// Runs `action` on the window thread as soon as `ready()` holds, while the
// window waits for what it asked for, as a user's click would arrive; nothing
// once `alive` (the window's runtime) has gone, with the test that asked.
void when(std::weak_ptr<const void> alive, const std::function<bool()>& ready,
          const std::function<void()>& action) {
  platform::post_to_window([alive, ready, action] {
    if (alive.expired()) return;
    if (ready())
      action();
    else
      when(alive, ready, action);
  });
}

QWidget* widget_of(shell::UnitRef unit) {
  const QString name = QStringLiteral("unit_") +
                       QStringLiteral("%1").arg(unit.unit, 8, 16, QLatin1Char('0')).toUpper();
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* found = top->findChild<QWidget*>(name)) return found;
  return nullptr;
}

// Left-button events posted to the unit's widget: they reach the handler
// only if the window's loop serves input.
void post_mouse(shell::UnitRef unit, std::initializer_list<QEvent::Type> types) {
  QWidget* widget = widget_of(unit);
  ASSERT_NE(widget, nullptr);
  const QPointF at(3, 3);
  for (QEvent::Type type : types)
    QCoreApplication::postEvent(
        widget, new QMouseEvent(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                                Qt::NoModifier));
}

void post_click(shell::UnitRef unit) {
  post_mouse(unit, {QEvent::MouseButtonPress, QEvent::MouseButtonRelease});
}

class HeldReplies : public MainWindowTest {
 protected:
  void SetUp() override {
    server.set_handler([this](const RecordedRequest& r) {
      const std::string target = r.target();
      const std::string path = target.substr(0, target.find('?'));
      if (path == "/api/music/list") {
        const std::string key = query_value(target, "key");
        Reply reply = Reply::text(search_json(key == "%41" ? "A" : "B", rows_per_search));
        if (key == "%41") reply.gate = "search-A";
        return reply;
      }
      if (path == "/api/www/bang/bang/musicList") {
        Reply reply = Reply::text(chart_json());
        reply.gate = "chart";
        return reply;
      }
      if (path == "/api/music/link") {
        const std::string rid = query_value(target, "rid");
        if (link_fails) return Reply::text("busy", 500);
        Reply reply =
            Reply::text(R"({"data":")" + server.base_url() + "/track-" + rid + R"(.mp3"})");
        reply.gate = "link-" + rid;
        return reply;
      }
      if (path.rfind("/track-", 0) == 0) {
        Reply reply = Reply::text(track_bytes).header("Content-Type", "audio/mpeg");
        reply.gate = "media" + path.substr(6, path.find('.') - 6);  // "media-<rid>"
        return reply;
      }
      if (path == "/file.mp3") {
        Reply reply = Reply::text(std::string(100000, 'x'));
        reply.gate = "file";
        reply.gate_after = 40000;
        return reply;
      }
      return Reply::text(R"({"data":{"lrclist":[]}})");
    });
  }
  void start_here() { start(server.base_url(), server.base_url(), server.base_url()); }
  // Started, with two queue rows whose streams are a short MP3.
  void start_with_two_tracks() {
    testing_support::TempDir scratch;
    catalogue_test::make_mp3(scratch.path() / "t.mp3", {"T", "U", "", 2.0});
    track_bytes = testing_support::read_file(scratch.path() / "t.mp3");
    start_here();
    queue_row("1", "One - A");
    queue_row("2", "Two - B");
  }
  long long width() const { return ui->number(units::kMainWindow, Prop::width); }
  // A click on the singer picture toggles the window's width; true when the
  // width changed, served while the caller waits.
  bool window_answers() {
    const long long before = width();
    post_click(units::kSingerPicture);
    serve_until([&] { return width() != before; });
    return width() != before;
  }
  std::size_t requests_to(const std::string& path) const {
    std::size_t n = 0;
    for (const auto& r : server.requests())
      if (r.target().rfind(path, 0) == 0) ++n;
    return n;
  }
  // Double-clicks queue row 0 ("One - A") while its link is held, runs
  // `action` in that wait as a user's next click would come, and lets the
  // link go once track two plays. True when `action` ran.
  bool while_first_link_is_held(const std::function<void()>& action) {
    server.open_gate("link-2");
    server.close_gate("link-1");
    bool ran = false;
    when(
        ui->lifetime(), [&] { return server.waiting_at("link-1") == 1; },
        [&] {
          action();
          serve_until([&] { return caption_of(units::kNowPlayingLabel) == "正在播放：Two - B"; });
          ran = true;
          server.open_gate("link-1");
        });
    select_row(units::kQueueList, 0);
    act(units::kQueueList, shell::kDoubleClick, {5, 5, 0});
    return ran;
  }
  int queue_row(const std::string& rid, const std::string& name) {
    catalogue::enqueue(*ui, state, {rid, name, "", "", ""});
    return static_cast<int>(state.core.queue().size()) - 1;
  }

  RecordingServer server;
  int rows_per_search = 1;
  bool link_fails = false;
  std::string track_bytes;
};

TEST_F(HeldReplies, ChartsFillInAfterTheWindowShowsEachSayingLoadingUntilItsReply) {
  server.close_gate("chart");
  bool checked = false;
  when(
      ui->lifetime(), [&] { return server.waiting_at("chart") == 1; },
      [&] {
        EXPECT_TRUE(ui->flag(units::kMainWindow, Prop::visible));
        const std::vector<std::vector<std::string>> loading{{"", "正在加载…", "", "", ""}};
        EXPECT_EQ(rows(units::kChartSoaringList), loading);
        EXPECT_EQ(rows(units::kChartDouyinList), loading);
        EXPECT_TRUE(window_answers());
        checked = true;
        server.open_gate("chart");
      });
  start_here();
  EXPECT_TRUE(checked);
  EXPECT_EQ(row(units::kChartSoaringList, 0)[1], "C");
  EXPECT_EQ(row(units::kChartDouyinList, 0)[1], "C");
  // 93 was asked for first, 158 only after its reply.
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(query_value(requests[0].target(), "bangId"), "93");
  EXPECT_EQ(query_value(requests[1].target(), "bangId"), "158");
}

TEST_F(HeldReplies, ASecondSearchWhileTheFirstIsHeldShowsOnlyItsOwnRows) {
  start_here();
  server.clear_requests();
  server.close_gate("search-A");
  bool checked = false;
  when(
      ui->lifetime(), [&] { return server.waiting_at("search-A") == 1; },
      [&] {
        EXPECT_TRUE(window_answers());
        // Load more while the page is pending: nothing is sent.
        ui->raise(units::kSearchBox, shell::kKeyDown, {13, 0, 0});
        EXPECT_EQ(server.request_count(), 1u);
        type_keyword("B");
        ui->raise(units::kSearchBox, shell::kKeyDown, {13, 0, 0});
        serve_until([&] { return rows(units::kSearchList).size() == 1u; });
        checked = true;
        server.open_gate("search-A");
      });
  type_keyword("A");
  press_enter();
  EXPECT_TRUE(checked);
  // A's reply came last and was dropped.
  EXPECT_EQ(rows(units::kSearchList),
            (std::vector<std::vector<std::string>>{{"1", "B", "S", "01:00", ""}}));
  EXPECT_EQ(server.request_count(), 2u);
  // The next page belongs to B.
  press_enter();
  EXPECT_EQ(query_value(server.requests().back().target(), "key"), "%42");
  EXPECT_EQ(query_value(server.requests().back().target(), "pageNo"), "2");
}

TEST_F(HeldReplies, TheLastTrackAskedForPlaysWhileAnEarlierLinkIsHeld) {
  start_with_two_tracks();
  EXPECT_TRUE(while_first_link_is_held([&] {
    EXPECT_TRUE(window_answers());
    select_row(units::kQueueList, 1);
    ui->raise(units::kQueueList, shell::kDoubleClick, {5, 5, 0});
  }));
  // The held link arrived after and was dropped: track two plays on.
  EXPECT_EQ(caption_of(units::kNowPlayingLabel), "正在播放：Two - B");
  EXPECT_EQ(ui->media_player(units::kMediaPlayer).file(), server.base_url() + "/track-2.mp3");
  EXPECT_EQ(requests_to("/newh5/singles/songinfoandlrc?musicId=1"), 0u);
  ui->media_player(units::kMediaPlayer).close();
}

// Next pressed while a queue track's link is on its way, after a local track
// played, follows the queue the user just chose from, not the local list.
TEST_F(HeldReplies, NextWhileAQueueTrackOpensFollowsTheQueue) {
  start_with_two_tracks();
  testing_support::TempDir scratch;
  catalogue_test::make_mp3(scratch.path() / "local.mp3", {"L", "M", "", 2.0});
  catalogue::add_local_track(*ui, state, (scratch.path() / "local.mp3").string(), "local");
  ui->set_number(units::kPages, Prop::current_index, 0);
  select_row(units::kLocalList, 0);
  act(units::kLocalList, shell::kListItemDoubleClicked);
  ASSERT_EQ(state.core.now().source, core::TrackSource::local);
  ui->set_number(units::kPages, Prop::current_index, 1);
  EXPECT_TRUE(
      while_first_link_is_held([&] { ui->raise(units::kNextButton, shell::kButtonClicked); }));
  EXPECT_EQ(ui->media_player(units::kMediaPlayer).file(), server.base_url() + "/track-2.mp3");
  ui->media_player(units::kMediaPlayer).close();
}

// Counts the paint events of every widget: the window drew itself.
class PaintCounter : public QObject {
 public:
  PaintCounter() { QCoreApplication::instance()->installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST_F(HeldReplies, WhileAStreamOpensTheWindowAnswersAndTheLastTrackPlays) {
  start_with_two_tracks();
  ui->set_number(units::kPages, Prop::current_index, 1);
  media::MediaPlayer& media = ui->media_player(units::kMediaPlayer);
  server.clear_requests();
  // Held before the first byte of the stream.
  server.close_gate("media-1");
  bool checked = false;
  when(
      ui->lifetime(), [&] { return server.waiting_at("media-1") == 1; },
      [&] {
        EXPECT_TRUE(media.opening());
        PaintCounter counter;
        EXPECT_TRUE(window_answers());
        serve_until([&] { return counter.paints > 0; });
        // The play timer leaves the opening player alone and asks for nothing.
        for (int i = 0; i < 3; ++i) ui->invoke(shell::HandlerId::play_tick);
        EXPECT_EQ(server.request_count(), 2u);  // link 1, its stream
        select_row(units::kQueueList, 1);
        ui->raise(units::kQueueList, shell::kDoubleClick, {5, 5, 0});
        serve_until([&] { return caption_of(units::kNowPlayingLabel) == "正在播放：Two - B"; });
        EXPECT_EQ(media.file(), server.base_url() + "/track-2.mp3");
        EXPECT_FALSE(media.opening());
        checked = true;
      });
  select_row(units::kQueueList, 0);
  act(units::kQueueList, shell::kDoubleClick, {5, 5, 0});
  ASSERT_TRUE(checked);
  // The first track's stream, let go now, plays nowhere: track two plays on.
  server.open_gate("media-1");
  settle();
  EXPECT_EQ(caption_of(units::kNowPlayingLabel), "正在播放：Two - B");
  EXPECT_EQ(media.file(), server.base_url() + "/track-2.mp3");
  EXPECT_GE(media.position_ms(), 0);
  // Track one got no lyric and no picture, its open having been dropped.
  std::vector<std::string> order;
  for (const auto& request : server.requests()) order.push_back(request.target());
  EXPECT_EQ(std::count(order.begin(), order.end(), "/newh5/singles/songinfoandlrc?musicId=1"), 0);
  EXPECT_EQ(std::count(order.begin(), order.end(), "/newh5/singles/songinfoandlrc?musicId=2"), 1);
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ((std::vector<std::string>(order.begin(), order.begin() + 4)),
            (std::vector<std::string>{"/api/music/link?rid=1", "/track-1.mp3",
                                      "/api/music/link?rid=2", "/track-2.mp3"}));
  media.close();
}

// "清空列表" stops the player: the held stream's open is dropped, and the
// queue does not take that for a failure and move on.
TEST_F(HeldReplies, ClearingTheListWhileAStreamIsHeldStopsThePlayer) {
  start_with_two_tracks();
  server.clear_requests();
  server.close_gate("media-1");
  bool checked = false;
  when(
      ui->lifetime(), [&] { return server.waiting_at("media-1") == 1; },
      [&] {
        ui->invoke(shell::HandlerId::clear_list);
        checked = true;
      });
  select_row(units::kQueueList, 0);
  act(units::kQueueList, shell::kDoubleClick, {5, 5, 0});
  ASSERT_TRUE(checked);
  EXPECT_EQ(caption_of(units::kNowPlayingLabel), "欢迎使用");
  EXPECT_FALSE(ui->media_player(units::kMediaPlayer).opening());
  EXPECT_LT(ui->media_player(units::kMediaPlayer).position_ms(), 0) << "something is open";
  EXPECT_EQ(server.request_count(), 2u);  // link 1, its stream
}

TEST_F(HeldReplies, AHeldDownloadCancelledLeavesTheFolderAsItWasAndTheNextOneRuns) {
  const fs::path folder = home.path() / "music";
  fs::create_directories(folder);
  testing_support::write_file(folder / "keep.mp3", "kept");
  ASSERT_TRUE(platform::write_profile_string(gbk(home.str() + "/列表.ini"), gbk("列表"),
                                             gbk("列表1"), gbk(folder.string())));
  const auto files = [&] {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename());
    return names;
  };
  server.route("/api/music/link", Reply::text(R"({"data":")" + server.base_url() + "/file.mp3\"}"));
  start_here();
  server.close_gate("file");
  show_tab(0);
  const auto download = [&](const char* rid, const char* song, const char* singer) {
    const int r = ui->row_add(units::kSearchList);
    ui->cell_set(units::kSearchList, r, 0, rid);
    ui->cell_set(units::kSearchList, r, 1, song);
    ui->cell_set(units::kSearchList, r, 2, singer);
    select_row(units::kSearchList, r);
    ui->raise(units::kMenuDownload, shell::kMenuSelected);
  };
  server.clear_requests();
  download("7", "X", "Y");
  // The handler returned at once; the download runs on.
  serve_until([&] { return caption_of(units::kNowPlayingLabel) == "正在下载：X - Y 40%"; });
  EXPECT_EQ(files().size(), 2u);  // keep.mp3 and the hidden temporary file
  EXPECT_TRUE(window_answers());
  download("8", "Z", "W");  // waits its turn
  serve_until(
      [&] { return caption_of(units::kNowPlayingLabel) == "正在下载：X - Y 40%（还有1首等待）"; });
  post_click(units::kNowPlayingLabel);  // a single click cancels nothing
  testing_support::process_events();
  EXPECT_EQ(requests_to("/api/music/link"), 1u);
  post_mouse(units::kNowPlayingLabel, {QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease});
  // The second download starts once the first is gone, and is let through;
  // the first one's temporary file went with it, not at exit.
  serve_until([&] { return requests_to("/file.mp3") == 2; });
  for (const std::string& name : files())
    EXPECT_NE(name.rfind(".X - Y", 0), 0u) << "left behind: " << name;
  server.open_gate("file");
  finish_downloads();
  // The service has no lyric for it: no empty lyric file beside it.
  EXPECT_EQ(files(), (std::set<std::string>{"keep.mp3", "Z - W.mp3"}));
  // The success replaced the cancel's outcome.
  EXPECT_EQ(caption_of(units::kNowPlayingLabel), "");
  std::vector<std::string> order;
  for (const auto& request : server.requests()) order.push_back(request.target());
  EXPECT_EQ(order,
            (std::vector<std::string>{"/api/music/link?rid=7", "/file.mp3", "/api/music/link?rid=8",
                                      "/file.mp3", "/newh5/singles/songinfoandlrc?musicId=8"}));
  // keep.mp3 from the start-up scan, then the finished download.
  EXPECT_EQ(ui->list_count(units::kLocalList), 2);
  EXPECT_EQ(ui->list_text(units::kLocalList, 1), "Z - W");
}

TEST_F(HeldReplies, StaleTemporaryDownloadFilesGoAtStartUp) {
  const fs::path folder = home.path() / "music";
  fs::create_directories(folder);
  testing_support::write_file(folder / ".X - Y.mp3.part-a1B2c3", "half");
  testing_support::write_file(folder / ".hidden", "mine");
  testing_support::write_file(folder / "X - Y.mp3", "whole");
  ASSERT_TRUE(platform::write_profile_string(gbk(home.str() + "/列表.ini"), gbk("列表"),
                                             gbk("列表1"), gbk(folder.string())));
  start_here();
  // The download thread clears them before its first job, beside the window.
  const auto names = [&] {
    std::set<std::string> found;
    for (const auto& e : fs::directory_iterator(folder)) found.insert(e.path().filename());
    return found;
  };
  const std::set<std::string> kept{".hidden", "X - Y.mp3"};
  serve_until([&] { return names() == kept; });
  EXPECT_EQ(names(), kept);
}

TEST_F(HeldReplies, AQueueWhoseLinksFailAsksOncePerRowThenStops) {
  link_fails = true;
  start_here();
  queue_row("1", "One - A");
  queue_row("2", "Two - B");
  queue_row("3", "Three - C");
  server.clear_requests();
  select_row(units::kQueueList, 0);
  act(units::kQueueList, shell::kDoubleClick, {5, 5, 0});
  EXPECT_EQ(requests_to("/api/music/link"), 3u);
  EXPECT_EQ(caption_of(units::kNowPlayingLabel), "无法播放：Three - C");
  EXPECT_EQ(ui->number(units::kPlayTimer, Prop::interval), 0);
  // Ticks would come now if anything were still running.
  testing_support::process_events(1500);
  EXPECT_EQ(server.request_count(), 3u);
  // The next and play buttons try one pass again, never more.
  ui->invoke(shell::HandlerId::next_track);
  settle();
  EXPECT_LE(server.request_count(), 6u);
}

TEST_F(HeldReplies, TicksWhileTheNextTracksLinkIsHeldAskForNothingMore) {
  start_here();
  queue_row("1", "One - A");
  queue_row("2", "Two - B");
  ui->set_number(units::kPages, Prop::current_index, 1);
  select_row(units::kQueueList, 0);
  // Nothing plays: the first tick takes the bar's end as the track's end.
  ui->set_number(units::kProgressBar, Prop::maximum, 0);
  server.clear_requests();
  server.close_gate("link-2");
  bool checked = false;
  when(
      ui->lifetime(), [&] { return server.waiting_at("link-2") == 1; },
      [&] {
        for (int i = 0; i < 3; ++i) ui->invoke(shell::HandlerId::play_tick);
        EXPECT_EQ(requests_to("/api/music/link"), 1u);
        checked = true;
        server.open_gate("link-2");
      });
  ui->invoke(shell::HandlerId::play_tick);
  settle();
  EXPECT_TRUE(checked);
  EXPECT_EQ(server.requests().front().target(), "/api/music/link?rid=2");
}

// The status line after a search, by what the service did.
TEST(FailureTexts, EachFailureSaysWhatHappened) {
  struct Case {
    const char* what;
    std::function<void(RecordingServer&)> serve;  // empty: nothing listens
    std::string text;
    bool https = false;  // with a certificate nobody trusts
  };
  const auto search_rows = [](int rows) {
    return [rows](RecordingServer& s) {
      s.route("/api/music/list", Reply::text(search_json(rows ? "A" : "", rows)));
    };
  };
  const Case cases[] = {
      {"no results", search_rows(0), "没有找到：zz"},
      {"unreadable reply",
       [](RecordingServer& s) { s.route("/api/music/list", Reply::text("<html>")); },
       "无法读取回复：127.0.0.1"},
      {"cut reply",
       [](RecordingServer& s) {
         Reply cut = Reply::text(search_json("A", 40));
         cut.fault = Reply::Fault::cut_body;
         cut.fault_at = 100;
         s.route("/api/music/list", cut);
       },
       "无法读取回复：127.0.0.1"},
      {"service down", {}, "无法连接服务：127.0.0.1"},
      // Told as such, not as a service that is down.
      {"untrusted certificate", search_rows(1), "证书无效：127.0.0.1", true},
  };
  unsetenv("TUNEWELL_CA_FILE");
  for (const Case& c : cases) {
    struct Window : MainWindowTest {
      void TestBody() override {}
      using MainWindowTest::caption_of;
      using MainWindowTest::press_enter;
      using MainWindowTest::start;
      using MainWindowTest::type_keyword;
    } window;
    RecordingServer server(c.https ? RecordingServer::Scheme::https
                                   : RecordingServer::Scheme::http);
    if (c.serve) c.serve(server);
    window.start(c.serve ? server.base_url() : catalogue_test::dead_base(),
                 catalogue_test::dead_base(), catalogue_test::dead_base());
    window.type_keyword("zz");
    window.press_enter();
    EXPECT_EQ(window.caption_of(units::kNowPlayingLabel), c.text) << c.what;
    if (c.https) {
      EXPECT_EQ(server.request_count(), 0u) << "nothing reached the untrusted server";
    }
  }
}

TEST_F(HeldReplies, ALocalTrackThatCannotPlaySaysSo) {
  testing_support::TempDir scratch;
  testing_support::write_file(scratch.path() / "bad.mp3", "not a sound");
  start_here();
  state.local_song_paths.append(gbk((scratch.path() / "bad.mp3").string()));
  ui->list_add(units::kLocalList, "bad", 1);
  ui->set_number(units::kLocalList, Prop::current_index, 0);
  ui->invoke(shell::HandlerId::play_local_entry);
  EXPECT_EQ(caption_of(units::kNowPlayingLabel), "无法播放：bad");
}

}  // namespace
