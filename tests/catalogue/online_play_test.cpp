// The play queue, online play and the lyric fetch through the real main window,
// against the real tunewell-catalogue serving MP3 files made by the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/local_tracks.h"
#include "catalogue/lyric.h"
#include "catalogue/online_play.h"
#include "catalogue_harness.h"
#include "main_window_fixture.h"
#include "media/media_player.h"
#include "player/lyric_display.h"
#include "shell/application.h"
#include "sound_server.h"
#include "support/app_environment.h"
#include "support/recording_server.h"
#include "support/temp_dir.h"

namespace {

using catalogue_test::MainWindowTest;
using testing_support::RecordedRequest;
using testing_support::RecordingServer;
using testing_support::Reply;
using testing_support::write_file;
namespace units = shell::units;
using Prop = shell::Prop;

// Replaces every occurrence of from. The search resumes after the inserted text, so text inside to
// is not matched again. For example, "a/cover/b" with from "/cover/" and to "F/cover/" gives
// "aF/cover/b" in one pass.
void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Runs a real catalogue service over two MP3 files behind a recording front server. Each test
// begins with "X" searched for and X in the first result row.
class OnlinePlay : public MainWindowTest {
 protected:
  void SetUp() override {
    // X - Y.mp3 lasts 4.0 s. Its .lrc has two timed lines, which the play tests expect back as the
    // lyric pieces "1.5]A" and "3.2]B".
    catalogue_test::make_mp3(music.path() / "X - Y.mp3", {"X", "Y", "Album", 4.0});
    write_file(music.path() / "X - Y.lrc", "[00:01.50]A\n[00:03.20]B\n");
    // Z.mp3 is what the local-track test adds as a file on disk.
    catalogue_test::make_mp3(music.path() / "Z.mp3", {"Z", "W", "Album", 2.0, 3});
    service = std::make_unique<catalogue_test::Catalogue>(music.path(), work.path());
    ASSERT_TRUE(service->running());
    // The service answers through a recording server, which keeps the order in
    // which requests arrive; cover links are pointed through it as well. Play
    // links lead to the service itself.
    front.set_handler([this](const RecordedRequest& r) {
      httplib::Headers headers;
      for (const char* name : {"csrf", "Cookie"})
        if (!r.header(name).empty()) headers.emplace(name, r.header(name));
      auto reply = service->client()->Get(r.target(), headers);
      if (!reply) return Reply::text("", 502);
      std::string body = reply->body;
      // Cover links in the body are rewritten to the front's base, so cover fetches are recorded
      // too. For example, service-base/cover/7 becomes front-base/cover/7.
      replace_all(body, service->base() + "/cover/", front.base_url() + "/cover/");
      return Reply::text(body, reply->status)
          .header("Content-Type", reply->get_header_value("Content-Type"));
    });
    // All three bases are the front server, so catalogue, chart and lyric requests land in one
    // ordered record.
    start(front.base_url(), front.base_url(), front.base_url());
    type_keyword("X");
    press_enter();
    ASSERT_GE(ui->row_count(units::kSearchList), 1);
    ASSERT_EQ(row(units::kSearchList, 0)[1], "X");
  }
  // The paths the program asked for since the last call, in order.
  std::vector<std::string> requests_since_last() {
    std::vector<std::string> paths;
    for (const auto& r : front.requests()) {
      // The query string is cut off, and every cover path is folded into "/cover/", so the
      // expected lists do not depend on track ids.
      const std::string path = r.target().substr(0, r.target().find('?'));
      paths.push_back(path.rfind("/cover/", 0) == 0 ? "/cover/" : path);
    }
    front.clear_requests();
    return paths;
  }

  testing_support::TempDir music;
  testing_support::TempDir work;
  std::unique_ptr<catalogue_test::Catalogue> service;
  RecordingServer front;
};

TEST_F(OnlinePlay, DoubleClicksCopySearchAndChartRowsIntoTheQueueWithoutPlaying) {
  const auto found = row(units::kSearchList, 0);
  show_tab(0);
  select_row(units::kSearchList, 0);
  // Two double-clicks on the same row queue it twice: duplicates are kept.
  act(units::kSearchList, shell::kDoubleClick, {5, 5, 0});
  act(units::kSearchList, shell::kDoubleClick, {5, 5, 0});
  // After queueing, the page stack is at index 1.
  EXPECT_EQ(ui->number(units::kPages, Prop::current_index), 1);
  ASSERT_EQ(ui->row_count(units::kChartDouyinList), 2);
  show_tab(1);
  select_row(units::kChartDouyinList, 1);
  const auto charted = row(units::kChartDouyinList, 1);
  act(units::kChartDouyinList, shell::kDoubleClick, {5, 5, 0});

  const auto queue = rows(units::kQueueList);
  ASSERT_EQ(queue.size(), 3u);
  // A queued row keeps columns 0, 3 and 4, joins columns 1 and 2 with " - " in column 1, and
  // leaves column 2 blank. For example, X and Y give "X - Y".
  const std::vector<std::string> expected{found[0], "X - Y", "", found[3], found[4]};
  EXPECT_EQ(queue[0], expected);
  EXPECT_EQ(queue[1], expected);
  EXPECT_EQ(queue[2], (std::vector<std::string>{charted[0], charted[1] + " - " + charted[2], "",
                                                charted[3], charted[4]}));
  // Queueing starts nothing: no link is fetched and playback stays stopped.
  EXPECT_EQ(state.core.playback(), core::Playback::stopped);
  EXPECT_EQ(state.play_link, "");

  // A double-click beside the rows adds nothing.
  select_row(units::kChartDouyinList, -1);
  // With no current row and a click at y 400, below both chart rows, the queue stays at three
  // rows.
  act(units::kChartDouyinList, shell::kDoubleClick, {5, 400, 0});
  EXPECT_EQ(ui->row_count(units::kQueueList), 3);
}

TEST_F(OnlinePlay, QueueDoubleClickShowsTheCoverThenPlaysAudiblyWithLyricAndCover) {
  REQUIRE_SOUND_SERVER();
  unsetenv("TUNEWELL_AUDIO_SINK");  // into the sound server's null sink
  select_row(units::kSearchList, 0);
  act(units::kSearchList, shell::kDoubleClick, {5, 5, 0});
  // Clears the record, so only the requests caused by the queue double-click are compared.
  requests_since_last();
  select_row(units::kQueueList, 0);
  act(units::kQueueList, shell::kDoubleClick, {5, 5, 0});

  // A queue double-click fetches the row's cover first, then the play link, the lyric and the
  // cover again.
  EXPECT_EQ(requests_since_last(),
            (std::vector<std::string>{"/cover/", "/api/music/link", "/newh5/singles/songinfoandlrc",
                                      "/cover/"}));
  EXPECT_NE(state.play_link.find("/music/"), std::string::npos) << state.play_link;
  EXPECT_TRUE(catalogue_test::running_stream_within(5000));
  media::MediaPlayer& media = ui->media_player(units::kMediaPlayer);
  // The 4.0 s file reads as 4 seconds, and both bars take it as their maximum.
  EXPECT_EQ(media.length_seconds(), 4);
  EXPECT_EQ(ui->number(units::kSeekBar, Prop::maximum), 4);
  EXPECT_EQ(ui->number(units::kProgressBar, Prop::maximum), 4);
  EXPECT_EQ(ui->number(units::kPlayTimer, Prop::interval), 1000);
  // The follower may have ticked and gone to sleep meanwhile; it keeps its interval.
  EXPECT_EQ(player::lyric_follow_interval(*ui, units::kLyricSecondsTimer), 20);
  EXPECT_EQ(caption_of(units::kNowPlayingLabel), "正在播放：X - Y");
  EXPECT_EQ(state.core.playback(), core::Playback::playing);
  EXPECT_FALSE(ui->flag(units::kPlayButton, Prop::visible));
  EXPECT_TRUE(ui->flag(units::kPauseButton, Prop::visible));
  EXPECT_EQ(caption_of(units::kLyricLabel), "");
  // The .lrc times [00:01.50] and [00:03.20] come back in seconds, 1.5 and 3.2, cut as
  // split_lyric_pieces cuts.
  EXPECT_EQ(state.lyric_pieces.items(), (std::vector<std::string>{"", "1.5]A", "3.2]B"}));
  EXPECT_FALSE(ui->bytes(units::kSingerPicture, Prop::picture).empty());
  // Closes the player, so the stream does not outlive the test.
  media.close();
}

// The local page on show does not take next, previous or pause away from a
// queue track that plays.
TEST_F(OnlinePlay, NextAndPauseFollowThePlayingTracksListNotThePageOnShow) {
  select_row(units::kSearchList, 0);
  act(units::kSearchList, shell::kDoubleClick, {5, 5, 0});
  // The row is queued twice, so Next has a second queue row to move to.
  act(units::kSearchList, shell::kDoubleClick, {5, 5, 0});
  select_row(units::kQueueList, 0);
  act(units::kQueueList, shell::kDoubleClick, {5, 5, 0});
  // Checks the premise: the playing track comes from the queue.
  ASSERT_EQ(state.core.now().source, core::TrackSource::queue);
  // Shows page 0, the local page, while the queue track keeps playing.
  ui->set_number(units::kPages, Prop::current_index, 0);
  requests_since_last();

  act(units::kNextButton, shell::kButtonClicked);
  // Next selects queue row 1 and fetches its link, lyric and cover. Unlike a double-click, no
  // cover request comes first.
  EXPECT_EQ(ui->number(units::kQueueList, Prop::current_index), 1);
  EXPECT_EQ(
      requests_since_last(),
      (std::vector<std::string>{"/api/music/link", "/newh5/singles/songinfoandlrc", "/cover/"}));
  EXPECT_EQ(state.core.playback(), core::Playback::playing);
  act(units::kPreviousButton, shell::kButtonClicked);
  EXPECT_EQ(ui->number(units::kQueueList, Prop::current_index), 0);
  EXPECT_EQ(state.core.now().source, core::TrackSource::queue);

  act(units::kPauseButton, shell::kButtonClicked);
  EXPECT_EQ(state.core.playback(), core::Playback::paused);
  // Pause swaps the label's prefix from 正在播放 to 暂停播放 and keeps the track name.
  EXPECT_EQ(caption_of(units::kNowPlayingLabel), "暂停播放：X - Y");
  ui->media_player(units::kMediaPlayer).close();
}

// A local file without a picture shows the placeholder, not the cover of the
// online track before it (nor hands that cover to MPRIS).
TEST_F(OnlinePlay, ALocalTrackAfterAnOnlineOneKeepsNoCover) {
  select_row(units::kSearchList, 0);
  act(units::kSearchList, shell::kDoubleClick, {5, 5, 0});
  select_row(units::kQueueList, 0);
  act(units::kQueueList, shell::kDoubleClick, {5, 5, 0});
  // Checks the premise: the online track has filled the picture box.
  ASSERT_FALSE(ui->bytes(units::kSingerPicture, Prop::picture).empty());

  catalogue::add_local_track(*ui, state, (music.path() / "Z.mp3").string(), "Z");
  ui->set_number(units::kPages, Prop::current_index, 0);
  select_row(units::kLocalList, 0);
  // Local rows play on kListItemDoubleClicked, not on the kDoubleClick the queue and tab lists
  // use.
  act(units::kLocalList, shell::kListItemDoubleClicked);
  EXPECT_EQ(state.core.now().source, core::TrackSource::local);
  // Z.mp3 carries no picture, so the box must be empty rather than still hold X - Y's cover.
  EXPECT_TRUE(ui->bytes(units::kSingerPicture, Prop::picture).empty());
  ui->media_player(units::kMediaPlayer).close();
}

TEST_F(OnlinePlay, ListenPlaysTheTabListRowWithoutQueueingIt) {
  show_tab(0);
  select_row(units::kSearchList, 0);
  requests_since_last();
  // Listen plays the selected tab-list row directly. Here the link comes before the cover, the
  // reverse of a queue double-click.
  act(units::kMenuListen, shell::kMenuSelected);

  EXPECT_EQ(requests_since_last(), (std::vector<std::string>{"/api/music/link", "/cover/",
                                                             "/newh5/singles/songinfoandlrc"}));
  // Nothing was added to the queue.
  EXPECT_EQ(ui->row_count(units::kQueueList), 0);
  EXPECT_EQ(caption_of(units::kNowPlayingLabel), "正在播放：X - Y");
  EXPECT_EQ(player::lyric_follow_interval(*ui, units::kLyricSecondsTimer), 200);
  EXPECT_EQ(state.core.playback(), core::Playback::playing);
  EXPECT_TRUE(ui->flag(units::kPauseButton, Prop::visible));
  EXPECT_FALSE(ui->bytes(units::kSingerPicture, Prop::picture).empty());
  media::MediaPlayer& media = ui->media_player(units::kMediaPlayer);
  EXPECT_EQ(media.length_seconds(), 4);
  // Serves events for a while so the player's position can move past 0.
  testing_support::process_events(300);
  EXPECT_GT(media.position_ms(), 0);

  // Nothing selected: nothing happens.
  select_row(units::kSearchList, -1);
  act(units::kMenuListen, shell::kMenuSelected);
  EXPECT_TRUE(requests_since_last().empty());
  media.close();
}

TEST_F(OnlinePlay, AnUnknownTrackSaysItCannotPlayAndAsksForNothingMore) {
  // Queues a hand-made row in the queue's column layout, whose id 424242 the catalogue does not
  // know.
  catalogue::enqueue(*ui, state, {"424242", "Gone - Nobody", "", "", ""});
  select_row(units::kQueueList, 0);
  requests_since_last();
  act(units::kQueueList, shell::kDoubleClick, {5, 5, 0});
  EXPECT_EQ(state.play_link, "");
  EXPECT_TRUE(state.lyric_pieces.empty());
  EXPECT_EQ(caption_of(units::kNowPlayingLabel), "无法播放：Gone - Nobody");
  // The play timer interval stays 0, against 1000 once a track plays.
  EXPECT_EQ(ui->number(units::kPlayTimer, Prop::interval), 0);
  EXPECT_TRUE(ui->bytes(units::kSingerPicture, Prop::picture).empty());
  // Only the link was asked for: no lyric, no cover, no second try.
  EXPECT_EQ(requests_since_last(), std::vector<std::string>{"/api/music/link"});
}

// A service whose play links lead to local files: nothing is opened.
class HostileService : public MainWindowTest {
 protected:
  void SetUp() override {
    // Only the catalogue base is live. The chart requests at start-up go to a dead base and fail
    // at once.
    start(links.base_url(), catalogue_test::dead_base(), catalogue_test::dead_base());
  }
  // The link the window is handed once the reply has come.
  std::string resolved(std::string_view rid) {
    // Calls resolve_play_link directly and serves events until the callback has run. If it never
    // runs, serve_until fails the test and "(none)" is returned.
    std::optional<std::string> link;
    catalogue::resolve_play_link(*ui, state, rid,
                                 [&link](std::string got, net::Failure) { link = got; });
    serve_until([&link] { return link.has_value(); });
    return link.value_or("(none)");
  }
  RecordingServer links;
};

TEST_F(HostileService, PlayLinksThatAreNotHttpAreRefused) {
  testing_support::TempDir music;
  catalogue_test::make_mp3(music.path() / "local.mp3", {"L", "M", "", 1.0});
  const std::string file = (music.path() / "local.mp3").string();
  for (const std::string& link :
       std::vector<std::string>{"file://" + file, "File:" + file, file, "ftp://x/a.mp3"}) {
    // A code-200 reply whose data is the link, so only the link itself can be refused.
    links.route("/api/music/link", Reply::text(R"({"code":200,"data":")" + link + R"("})"));
    EXPECT_EQ(resolved("1"), "") << link;
    EXPECT_EQ(state.play_link, "") << link;
  }
  // An http link on the same server comes back unchanged.
  const std::string web = links.base_url() + "/music/a.mp3";
  links.route("/api/music/link", Reply::text(R"({"code":200,"data":")" + web + R"("})"));
  EXPECT_EQ(resolved("1"), web);
}

// The lyric endpoint's replies as the lyric display receives them.
class OnlineLyric : public MainWindowTest {
 protected:
  void SetUp() override {
    // Only the mobile base is live, so the lyric requests reach lyrics.
    start(catalogue_test::dead_base(), catalogue_test::dead_base(), lyrics.base_url());
  }
  RecordingServer lyrics;
};

TEST_F(OnlineLyric, PiecesFollowTheReplyAndAFailedOrEmptyLyricLeavesNone) {
  struct Case {
    const char* what;
    Reply reply;
    std::vector<std::string> pieces;
  };
  const auto lines = [](const std::string& list) {
    // Wraps an lrclist value in the endpoint's reply shape: data.lrclist next to status 200.
    return Reply::text(R"({"data":{"lrclist":)" + list + R"(},"status":200})");
  };
  // Each time becomes a piece's prefix before ']', after an empty first piece. A line without
  // lineLyric still gives "24.4]", and percent-encoding is decoded too.
  const Case cases[] = {
      {"two lines",
       lines(R"([{"lineLyric":"A","time":"1.5"},{"lineLyric":"B","time":"3.2"}])"),
       {"", "1.5]A", "3.2]B"}},
      {"entities and encoding",
       lines(R"([{"lineLyric":"I&apos;m %E9%A3%8E","time":"0.0"},{"time":"24.4"}])"),
       {"", "0.0]I'm 风", "24.4]"}},  // markup decoded into text
      {"no lyric", lines("null"), {}},
      {"empty list", lines("[]"), {}},
      {"unknown id", Reply::text(R"({"data":null,"msg":"x","status":301})"), {}},
      {"server error", Reply::text("oops", 500), {}},
  };
  for (const auto& c : cases) {
    // Start from another track's lyric, which must not survive.
    state.lyric_pieces.assign({"old"});
    // Clears the record, so the count below covers only this case's request.
    lyrics.clear_requests();
    lyrics.route("/newh5/singles/songinfoandlrc", c.reply);
    bool shown = false;
    // The callback runs once the reply is handled, whether it succeeded or failed, so serve_until
    // ends in every case.
    catalogue::show_online_lyric(*ui, state, "94239", std::nullopt, [&shown] { shown = true; });
    serve_until([&shown] { return shown; });
    std::vector<std::string> pieces;
    // The pieces are stored in GBK and converted to UTF-8 for the comparison.
    for (const auto& p : state.lyric_pieces.items()) pieces.push_back(catalogue_test::utf8(p));
    EXPECT_EQ(pieces, c.pieces) << c.what;
    ASSERT_EQ(lyrics.request_count(), 1u);
    // The id goes out as the musicId query parameter, the only one in the query.
    EXPECT_EQ(lyrics.requests()[0].target(), "/newh5/singles/songinfoandlrc?musicId=94239");
  }
  // The route left over from the last case answers 500, and fetch_lyric gives an empty string for
  // it.
  EXPECT_EQ(catalogue::fetch_lyric("1"), "");
}

TEST_F(OnlineLyric, CoverPicturesAreShownAndABadOrMissingOneClearsTheBox) {
  testing_support::TempDir images;
  for (const char* kind : {"png", "jpg"}) {
    const std::string file = (images.path() / (std::string("cover.") + kind)).string();
    // Builds real 8x8 PNG and JPEG files with ImageMagick's convert, then serves their bytes.
    ASSERT_EQ(std::system(("convert -size 8x8 xc:red " + file).c_str()), 0)
        << "ImageMagick is missing (scripts/install-deps installs it)";
    lyrics.route(std::string("/cover.") + kind, Reply::text(testing_support::read_file(file)));
  }
  // A .jpg path whose body is HTML, so the picture must be judged by its content, not its name.
  lyrics.route("/page.jpg", Reply::text("<html>not a picture</html>"));
  const std::string png = lyrics.base_url() + "/cover.png";
  const auto shown = [this] { return ui->bytes(units::kSingerPicture, Prop::picture); };
  struct Case {
    std::string url;
    bool shows;
  };
  const Case cases[] = {
      {"/cover.jpg", true}, {"/page.jpg", false}, {"/gone.jpg", false},
      {"", false},          {"dead", false},      {"file", false},
  };
  const auto show_cover = [this](const std::string& url) {
    bool done = false;
    // show_cover is given the URL and a callback; serving continues until the callback has run.
    catalogue::show_cover(*ui, state, url, std::nullopt, [&done] { done = true; });
    serve_until([&done] { return done; });
  };
  for (const auto& c : cases) {
    // Each case starts from a shown PNG, so an empty box proves it was cleared, not that it was
    // never filled.
    show_cover(png);
    ASSERT_FALSE(shown().empty());
    // A picture that exists on disk, named by a link that is not http(s).
    const std::string url = c.url == "dead"   ? catalogue_test::dead_base() + "/a.jpg"
                            : c.url == "file" ? "FILE://" + (images.path() / "cover.png").string()
                            : c.url.empty()   ? ""
                                              : lyrics.base_url() + c.url;
    show_cover(url);
    EXPECT_EQ(!shown().empty(), c.shows) << c.url;
  }
}

}  // namespace
