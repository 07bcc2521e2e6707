// Online use as a user meets it: searching and loading more, queueing tracks,
// playing the queue with its lyric line, pausing and continuing, and moving on
// to the next track when one ends.
#include "e2e_fixture.h"

namespace e2e {
namespace {

namespace mw = main_window;

class OnlinePlayTest : public EndToEndTest {};

TEST_F(OnlinePlayTest, SearchesLoadsMoreAndStartsAgainAfterAnEdit) {
  ASSERT_NO_FATAL_FAILURE(start_player());
  std::size_t mark = log_mark();
  search_for("Kite");
  ASSERT_TRUE(wait_request(mark, search_request("Kite", 1))) << service_log();
  EXPECT_TRUE(row_shown(mw::kResultsList, 0, "kite-page-1"));

  // Enter again without an edit asks for the next page of the same keyword.
  mark = log_mark();
  press_keys("Return");
  ASSERT_TRUE(wait_request(mark, search_request("Kite", 2))) << service_log();
  EXPECT_TRUE(row_shown(mw::kResultsList, 0, "kite-page-2"));

  // An edited keyword starts a new list at page 1; one track matches it.
  mark = log_mark();
  search_for(kNightSignal.name);
  ASSERT_TRUE(wait_request(mark, search_request(kNightSignal.name, 1))) << service_log();
  ASSERT_TRUE(row_shown(mw::kResultsList, 0, "night-signal"));
  EXPECT_EQ(row_ink(capture_main("night-signal-only"), mw::kResultsList, 1), 0)
      << "the earlier rows were not cleared";
  for (const auto& r : requests_since(mark)) EXPECT_EQ(r.find("pageNo=2"), std::string::npos) << r;
}

TEST_F(OnlinePlayTest, PlaysTheQueuePausesContinuesAndMovesOn) {
  const std::string first = rid_of(kHarborOne.name);
  const std::string second = rid_of(kHarborTwo.name);
  ASSERT_NO_FATAL_FAILURE(start_player());
  EXPECT_EQ(capture_lyric("before-play").count({0, 0, 1000, 60}, is_lyric_fill), 0);

  // Each search finds one track; a double-click on it appends it to the queue.
  for (const Track* track : {&kHarborOne, &kHarborTwo})
    ASSERT_NO_FATAL_FAILURE(queue_by_search(*track));
  ASSERT_TRUE(row_shown(mw::kQueueList, 1, "queued")) << "the queue does not show two rows";
  EXPECT_TRUE(sink_inputs_of(player_->pid()).empty()) << "queueing alone must not play";

  std::size_t mark = log_mark();
  double_click(on_main(mw::list_view_row(mw::kQueueList, 0)));
  ASSERT_TRUE(wait_request(mark, "/api/music/link?rid=" + first)) << service_log();
  EXPECT_TRUE(wait_request(mark, "GET /music/"));
  EXPECT_TRUE(wait_request(mark, "/newh5/singles/songinfoandlrc?musicId=" + first));
  ASSERT_TRUE(stream_is(false, 10s)) << "no running audio stream of the player";
  EXPECT_TRUE(poll_until(
      [&] {
        return capture_lyric("lyric").count({0, 0, 1000, 60}, is_lyric_fill) > 50;
      },
      5s))
      << "the lyric line is not shown";

  click(on_main(mw::kPauseButton));
  ASSERT_TRUE(stream_is(true, 5s)) << "the stream still runs after pause";
  click(on_main(mw::kPlayButton));
  ASSERT_TRUE(stream_is(false, 5s)) << "the stream did not continue";

  // The first track ends by itself and the queue's second row follows.
  mark = log_mark();
  ASSERT_TRUE(wait_request(mark, "/api/music/link?rid=" + second, 20s))
      << "the next track was not started at the end of the first";
  EXPECT_TRUE(wait_request(mark, "/newh5/singles/songinfoandlrc?musicId=" + second));
  EXPECT_TRUE(stream_is(false, 10s)) << "no running audio stream for the next track";
}

}  // namespace
}  // namespace e2e
