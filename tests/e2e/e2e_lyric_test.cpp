// The lyric as a user watches it in the real program: a word-timed line with
// its translation filling on the desktop lyric as the track plays, and the
// lyric page beside the charts following it and seeking on a double-click.
#include <algorithm>

#include "e2e_fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
namespace mw = main_window;

// The lyric window read column by column: where the line's ink lies in the
// upper part (the line) and how far its sung blue reaches, and whether the
// lower part (the translation) shows anything.
struct LyricShot {
  int ink_left = -1, ink_right = -1, sung_right = -1;
  int height = 0;
  bool second_line = false;
  double share() const {
    if (ink_right <= ink_left) return -1;
    return sung_right < 0 ? 0 : double(sung_right - ink_left) / (ink_right - ink_left);
  }
};

LyricShot read_lyric(const Picture& shot) {
  LyricShot s;
  s.height = shot.height;
  const int line_bottom = shot.height * 6 / 10;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      const std::uint8_t* p = &shot.rgb[(std::size_t(y) * shot.width + x) * 3];
      // Neither the key grey nor the black a capture shows outside the shape.
      if ((p[0] == 0x80 && p[1] == 0x80 && p[2] == 0x80) || (p[0] < 8 && p[1] < 8 && p[2] < 8))
        continue;
      if (y >= line_bottom) {
        s.second_line = true;
        continue;
      }
      if (s.ink_left < 0 || x < s.ink_left) s.ink_left = x;
      s.ink_right = std::max(s.ink_right, x);
      if (is_lyric_fill(p[0], p[1], p[2])) s.sung_right = std::max(s.sung_right, x);
    }
  return s;
}

class LyricTest : public EndToEndTest {};

TEST_F(LyricTest, WordsFillAsSungTheTranslationShowsAndTheLyricPageSeeks) {
  const fs::path folder = scratch() / "歌词";
  fs::create_directories(folder);
  fs::copy_file(library() / kHarborOne.file, folder / "harbor.mp3");
  // Two words of the same width: the first sung over 2 s, the second over 2.5 s.
  testing_support::write_file(folder / "harbor.lrc",
                              "[ti:Harbor]\n"
                              "[00:00.00]<00:00.00>HHHHHHHH<00:02.00>HHHHHHHH<00:04.50>\n"
                              "[00:00.00]港口\n"
                              "[00:05.00]Hi\n");
  testing_support::write_file(home() / "列表.ini",
                              to_gbk("[列表]\r\n列表1=" + folder.string() + "\r\n"));
  ASSERT_NO_FATAL_FAILURE(require_session_bus());
  ASSERT_NO_FATAL_FAILURE(start_player());
  ASSERT_TRUE(wait_on_bus()) << "playerctl -l does not list tunewell";
  ASSERT_TRUE(poll_until([&] { return local_row_ink(capture_main("local"), 0) > 30; }, 5s));
  double_click(on_main(mw::local_list_row(0)));
  ASSERT_TRUE(stream_is(false, 10s)) << "no running audio stream of the player";

  // The share sung as the track plays, against where the lyric puts it at the
  // player's own position (read over MPRIS just before and after each picture).
  const auto expected = [](double s) {
    return s < 2 ? 0.5 * s / 2 : std::min(1.0, 0.5 + 0.5 * (s - 2) / 2.5);
  };
  int checked = 0, compared = 0;
  double last = -1;
  int line_width = 0;
  // (A bound on the pictures too, should the position stop.)
  for (double before = 0; before < 4.2 && checked < 200;) {
    before = player_position();
    const LyricShot shot = read_lyric(capture_lyric("fill"));
    const double after = player_position();
    if (shot.share() < 0 || after < before) {  // not drawn yet, or a new start
      ++checked;
      continue;
    }
    SCOPED_TRACE(before);
    EXPECT_TRUE(shot.second_line) << "no translation under the line";
    // A frame may trail the sound by a few of its intervals (more on a slow,
    // sanitized build) but never run ahead of it.
    EXPECT_GE(shot.share(), expected(before) - 0.12);
    EXPECT_LE(shot.share(), expected(after) + 0.05);
    EXPECT_GE(shot.share(), last - 0.02) << "the fill never goes back";
    last = shot.share();
    line_width = shot.ink_right - shot.ink_left;
    ++checked;
    ++compared;
  }
  EXPECT_GE(compared, 3) << "too few pictures of the line while it filled";
  EXPECT_TRUE(poll_until(
      [&] {
        const LyricShot s = read_lyric(capture_lyric("next"));
        return s.ink_right > s.ink_left && (s.ink_right - s.ink_left) * 3 < line_width;
      },
      3s))
      << "the short line does not follow";

  // The lyric page: both lines listed; a double-click on the first plays from it.
  click(on_main(mw::kLyricTab));
  ASSERT_TRUE(poll_until(
      [&] {
        // The first row, not the current line's: dark text on white.
        const Picture page = capture_main("lyric-page");
        return page.count({mw::kLyricPageList.x, mw::kLyricPageList.y + 2, 200, mw::kRowHeight - 4},
                          is_ink) > 30;
      },
      5s))
      << "the lyric page shows no lines";
  const LyricShot short_line = read_lyric(capture_lyric("short"));
  double_click(
      on_main(Point{mw::kLyricPageList.x + 70, mw::kLyricPageList.y + mw::kRowHeight / 2}));
  EXPECT_TRUE(poll_until(
      [&] {
        const LyricShot s = read_lyric(capture_lyric("sought"));
        return s.ink_right - s.ink_left > 2 * (short_line.ink_right - short_line.ink_left);
      },
      3s))
      << "a double-click on the first line did not play from it";

  // Ctrl+[ shows this track's lyric sooner, Ctrl+] later, in steps of 0.5 s,
  // remembered in the program's own settings, never in the lyric file.
  const std::string lrc = testing_support::read_file(folder / "harbor.lrc");
  const auto shift = [&] {
    const std::string conf = testing_support::read_file(home() / "tunewell.conf");
    const std::size_t at = conf.find("lyric.offset.");
    if (at == std::string::npos) return std::string("none");
    const std::size_t value = conf.find('=', at) + 1;
    return conf.substr(value, conf.find('\n', value) - value);
  };
  press_keys("ctrl+bracketleft ctrl+bracketleft");
  EXPECT_TRUE(poll_until([&] { return shift() == "1000"; }, 3s)) << shift();
  press_keys("ctrl+bracketright");
  EXPECT_TRUE(poll_until([&] { return shift() == "500"; }, 3s)) << shift();
  EXPECT_EQ(testing_support::read_file(folder / "harbor.lrc"), lrc);
}

}  // namespace
}  // namespace e2e
