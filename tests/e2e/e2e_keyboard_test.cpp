// The main window by keyboard alone, key by key as xdotool presses them: play
// and pause, volume, Tab round the controls with a visible frame, seeking on
// the seek bar, typing that lands in the search box, Enter on a list, the next
// track, "/" and Esc.
#include <cstdlib>

#include "catalogue_harness.h"
#include "e2e_fixture.h"

namespace e2e {
namespace {

namespace mw = main_window;

constexpr Rect kSeekBar{258, 592, 500, 4};
constexpr double kLongSeconds = 30.0;

bool is_focus_frame(int r, int g, int b) {
  return std::abs(r - 0x6C) < 24 && std::abs(g - 0x5C) < 24 && std::abs(b - 0xE7) < 24;
}

class KeyboardTest : public EndToEndTest {
 protected:
  void TearDown() override {
    EndToEndTest::TearDown();
    run_command("pactl set-sink-volume @DEFAULT_SINK@ 100%");
  }
  int frame_pixels_round_seek_bar(const std::string& label) const {
    return capture_main(label).count(
        {kSeekBar.x - 4, kSeekBar.y - 4, kSeekBar.width + 8, kSeekBar.height + 8}, is_focus_frame);
  }
};

TEST_F(KeyboardTest, PlaysPausesSeeksSearchesQueuesAndHidesWithKeysAlone) {
  const std::filesystem::path long_track = scratch() / "Long Tide - Mira.mp3";
  catalogue_test::make_mp3(long_track, catalogue_test::Mp3("", "", "", kLongSeconds, 2));
  ASSERT_NO_FATAL_FAILURE(start_player({long_track.string()}));
  ASSERT_TRUE(stream_is(false, 10s)) << "the file named at start does not play";
  run_command("xdotool windowfocus --sync " + std::to_string(main_window_));

  press_keys("space");
  EXPECT_TRUE(stream_is(true, 5s)) << "Space did not pause";
  press_keys("space");
  EXPECT_TRUE(stream_is(false, 5s)) << "Space did not continue";

  // The player's own stream gets quieter and louder; the device stays as it is.
  const pid_t pid = player_->pid();
  press_keys("ctrl+Down");
  EXPECT_TRUE(poll_until([&] { return stream_volume_percent(pid) == 95; }, 5s))
      << stream_volume_percent(pid) << "%";
  press_keys("ctrl+Up");
  EXPECT_TRUE(poll_until([&] { return stream_volume_percent(pid) == 100; }, 5s))
      << stream_volume_percent(pid) << "%";
  EXPECT_EQ(sink_volume_percent(), 100);

  // Search box, the search results, the local list, the seek bar.
  const int unframed = frame_pixels_round_seek_bar("seek-bar-unfocused");
  press_keys("ctrl+f Tab Tab Tab");
  EXPECT_GT(frame_pixels_round_seek_bar("seek-bar-focused"), unframed + 200)
      << "no visible frame round the focused seek bar";
  press_keys("Right");
  EXPECT_TRUE(poll_until([] { return player_position() >= 5.0; }, 5s)) << player_position();
  press_keys("Left");
  EXPECT_TRUE(poll_until([] { return player_position() < 4.0; }, 5s)) << player_position();

  // No list has the focus: typing goes to the search box, replacing its text.
  std::size_t mark = log_mark();
  ASSERT_TRUE(type_keys(kHarborTwo.name));
  press_keys("Return");
  ASSERT_TRUE(wait_request(mark, search_request(kHarborTwo.name, 1))) << service_log();
  ASSERT_TRUE(row_shown(mw::kResultsList, 0, "found"));

  // Enter on the result queues it, as a double-click does; Enter on the queue
  // row plays it, and the next track comes from the queue it came from.
  press_keys("Tab Down Return");
  ASSERT_TRUE(row_shown(mw::kQueueList, 0, "queued")) << "Enter did not queue the row";
  mark = log_mark();
  press_keys("Tab Down Return");
  EXPECT_TRUE(wait_request(mark, "/api/music/link?rid=" + rid_of(kHarborTwo.name)))
      << service_log();
  mark = log_mark();
  press_keys("ctrl+Right");
  EXPECT_TRUE(wait_request(mark, "/api/music/link?rid=" + rid_of(kHarborTwo.name)))
      << service_log();

  // "/" leaves the list for the search box.
  mark = log_mark();
  press_keys("slash");
  ASSERT_TRUE(type_keys("Kite"));
  press_keys("Return");
  EXPECT_TRUE(wait_request(mark, search_request("Kite", 1))) << service_log();

  // Esc in the search box clears it (Enter then searches nothing); Esc again,
  // with nothing in the box, hides the window.
  ASSERT_TRUE(type_keys("Kite"));
  press_keys("Escape");
  mark = log_mark();
  press_keys("Return");
  EXPECT_FALSE(wait_request(mark, "/api/music/list?", 1500ms)) << "Esc left the text";
  press_keys("Escape");
  EXPECT_TRUE(poll_until([&] { return !window_viewable(main_window_); }, 5s))
      << "Esc did not hide the window";
}

// A first-time user clicks into the box that shows its hint and types: the
// typing replaces the hint rather than joining it.
TEST_F(KeyboardTest, TypingIntoTheHintReplacesIt) {
  ASSERT_NO_FATAL_FAILURE(start_player());
  click(on_main(mw::kSearchBox));
  const std::size_t mark = log_mark();
  ASSERT_TRUE(type_keys("Kite"));
  press_keys("Return");
  EXPECT_TRUE(wait_request(mark, search_request("Kite", 1))) << service_log();
}

}  // namespace
}  // namespace e2e
