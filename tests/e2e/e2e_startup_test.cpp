// Start-up and the window's own behaviour: both charts loaded before the user
// sees anything, where the two windows stand, hiding into the tray and coming
// back, the compact width, and closing by "X".
#include "e2e_fixture.h"

namespace e2e {
namespace {

namespace mw = main_window;

class StartupShellTest : public EndToEndTest {};

TEST_F(StartupShellTest, LoadsBothChartsAndPlacesBothWindows) {
  const std::size_t mark = log_mark();
  ASSERT_NO_FATAL_FAILURE(start_player());
  ASSERT_TRUE(wait_request(mark, "bangId=158", 5s));
  const auto requests = requests_since(mark);
  std::vector<std::string> charts;
  for (const auto& r : requests)
    if (r.find("/api/www/bang/bang/musicList?") != std::string::npos) charts.push_back(r);
  ASSERT_EQ(charts.size(), 2u) << service_log();
  EXPECT_NE(charts[0].find("bangId=93&pn=1&rn=80"), std::string::npos) << charts[0];
  EXPECT_NE(charts[1].find("bangId=158&pn=1&rn=80"), std::string::npos) << charts[1];

  const auto screen = screen_rect();
  ASSERT_TRUE(screen);
  EXPECT_EQ(main_rect_.width, mw::kFullWidth);
  EXPECT_EQ(main_rect_.height, mw::kHeight);
  EXPECT_EQ(main_rect_.x, (screen->width - mw::kFullWidth) / 2);
  EXPECT_EQ(main_rect_.y, (screen->height - mw::kHeight) / 2);
  const auto lyric = window_rect(lyric_window_);
  ASSERT_TRUE(lyric);
  EXPECT_EQ(lyric->width, 1000);
  EXPECT_EQ(lyric->height, 60);
  EXPECT_EQ(lyric->x, (screen->width - 1000) / 2);
  EXPECT_EQ(lyric->y, main_rect_.y + mw::kHeight + 10);

  // The search page comes first and is empty; each chart page shows its rows.
  EXPECT_EQ(row_ink(capture_main("search-page"), mw::kResultsList, 0), 0);
  click(on_main(mw::kChart158Tab));
  EXPECT_TRUE(row_shown(mw::kChart158List, 0, "chart-158"));
  click(on_main(mw::kChart93Tab));
  EXPECT_TRUE(row_shown(mw::kChart93List, 0, "chart-93"));
}

TEST_F(StartupShellTest, HidesIntoTheTrayAndComesBackFromIt) {
  ASSERT_NO_FATAL_FAILURE(require_tray());
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(start_player());
  ASSERT_TRUE(poll_until([&] { return tray_icon_of(player_->pid()).has_value(); }, 10s))
      << "no tray icon of the player inside the tray host";

  click(on_main(mw::kMinimiseLabel));
  ASSERT_TRUE(poll_until([&] { return !window_viewable(main_window_); }, 5s))
      << "the main window is still shown";
  EXPECT_TRUE(window_viewable(lyric_window_)) << "the lyric window stays on the desktop";
  EXPECT_TRUE(player_->running());

  const auto icon = tray_icon_of(player_->pid());
  ASSERT_TRUE(icon) << "the tray icon went away with the window";
  click(icon->centre());
  ASSERT_TRUE(poll_until([&] { return window_viewable(main_window_); }, 5s))
      << "a click on the tray icon did not bring the window back";
  const Rect back = main_rect();
  EXPECT_EQ(back.width, mw::kFullWidth);
  EXPECT_EQ(back.height, mw::kHeight);
}

TEST_F(StartupShellTest, SingerPictureTogglesTheCompactWidth) {
  ASSERT_NO_FATAL_FAILURE(start_player());
  click(on_main(mw::kSingerPicture));
  ASSERT_TRUE(poll_until([&] { return main_rect().width == mw::kCompactWidth; }, 5s))
      << "width after one click: " << main_rect().width;
  Rect compact = main_rect();
  EXPECT_EQ(compact.height, mw::kHeight);
  EXPECT_EQ(compact.x, main_rect_.x) << "the window keeps its left edge";

  // The picture stays inside the compact window. A second press on the very same
  // spot would make a double-click, so press a little aside, as a hand would.
  const Point aside = on_main(mw::kSingerPicture);
  click({aside.x + 16, aside.y + 12});
  ASSERT_TRUE(poll_until([&] { return main_rect().width == mw::kFullWidth; }, 5s))
      << "width after two clicks: " << main_rect().width;
}

TEST_F(StartupShellTest, CloseLabelEndsTheProgramWithStatusZero) {
  ASSERT_NO_FATAL_FAILURE(start_player());
  const pid_t pid = player_->pid();
  click(on_main(mw::kCloseLabel));
  const auto status = player_->wait_exit(20s);
  ASSERT_TRUE(status) << (player_->running()
                              ? "still running after a click on X"
                              : "ended by signal " + std::to_string(player_->end_signal()));
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(find_windows(pid, ".*").empty()) << "windows left behind";
}

}  // namespace
}  // namespace e2e
