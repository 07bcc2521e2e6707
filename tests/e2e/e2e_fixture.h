#pragma once
// What every end-to-end test shares: the checks that the display and the sound
// server are there, a small music library made in a temporary folder, the real
// tunewell-catalogue serving it, and a fresh player with a home folder of its own
// for each test. Observation stays outside the player: the service's request
// log, the sound server's streams, files, window geometry and screenshots.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop.h"
#include "main_window_map.h"
#include "player_process.h"
#include "support/temp_dir.h"

namespace e2e {

// One track of the test library: its song name and singer as the service lists
// them, and its file below the library folder.
struct Track {
  std::string name;
  std::string artist;
  std::string file;
};

// Two 6.5 s tracks with lyrics, so a queue plays through to the next track.
extern const Track kHarborOne;
extern const Track kHarborTwo;
// A track known by its file name only ("song - singer.mp3"), in Chinese.
extern const Track kNightSignal;
// 55 one-second tracks "Kite 01" .. "Kite 55" by "Echo": more than one page of 50.
constexpr int kKiteCount = 55;

// The lines of every lyric file of the library, in order.
extern const std::vector<std::string> kLyricLines;

class EndToEndTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Starts tunewell on this test's home folder and waits for both windows to be
  // viewable; fails the test when either does not appear. `args` go on the
  // command line; start_player_at points every service base at `base` instead
  // of the catalogue service.
  void start_player(const std::vector<std::string>& args = {});
  void start_player_at(const std::string& base);
  // Launches tunewell once more on this test's home folder, with `args`.
  std::unique_ptr<PlayerProcess> launch_again(const std::vector<std::string>& args) const;
  // Fails (CI) or skips the test when no tray host runs on the display.
  void require_tray();
  // Fails (CI) or skips the test without a session bus or playerctl.
  void require_session_bus();
  // Waits until the player is on the session bus as an MPRIS player.
  bool wait_on_bus(Millis limit = 10s) const;

  // A point in main window coordinates, on the screen.
  Point on_main(Point p) const { return {main_rect_.x + p.x, main_rect_.y + p.y}; }
  Point on_main(const Rect& r) const { return on_main(r.centre()); }
  // The main window's current place and size.
  Rect main_rect() const;
  // A picture of the main or the lyric window (also saved under the test's name).
  Picture capture_main(const std::string& label) const;
  Picture capture_lyric(const std::string& label) const;

  // Replaces the search box's text with `keyword` (pasted: every character
  // arrives) and presses Enter.
  void search_for(const std::string& keyword);
  // Searches for the track's name and double-clicks the one row found, which
  // appends it to the play queue.
  void queue_by_search(const Track& track);
  // The search request the player sends for `keyword` and page `page`.
  static std::string search_request(const std::string& keyword, int page);
  // Ink on row `row` of a list view in `shot`; whether that row shows (within 5 s).
  static int row_ink(const Picture& shot, const Rect& list, int row);
  bool row_shown(const Rect& list, int row, const std::string& label) const;
  // Ink on entry `row` of the local list.
  static int local_row_ink(const Picture& shot, int row);

  // The player's one audio stream, when it has exactly one.
  std::optional<SinkInput> stream() const;
  // Waits at most `limit` for that stream to be corked (paused) or running.
  bool stream_is(bool corked, Millis limit) const;

  // A position in the service's request log; requests after it are "since".
  static std::size_t log_mark();
  // "METHOD target" of every request logged since `mark`, in order.
  static std::vector<std::string> requests_since(std::size_t mark);
  // Waits until a request containing `part` has been logged since `mark`.
  static bool wait_request(std::size_t mark, const std::string& part, Millis limit = 15s);
  // The whole log, for failure messages.
  static std::string service_log();

  // The rid the service gives the track called `name`, as text.
  static std::string rid_of(const std::string& name);
  // The encoding the player uses for a search keyword: every byte as %XX.
  static std::string keyword_query(const std::string& keyword);
  // UTF-8 text in GBK, as the settings file holds it.
  static std::string to_gbk(const std::string& utf8);

  static const std::filesystem::path& library();
  // The catalogue service's address ("http://127.0.0.1:PORT").
  static std::string catalogue_base();
  const std::filesystem::path& home() const { return home_->path(); }
  // A folder of this test's own, removed after it.
  const std::filesystem::path& scratch() const { return scratch_->path(); }

  std::unique_ptr<PlayerProcess> player_;
  WindowId main_window_ = 0;
  WindowId lyric_window_ = 0;
  Rect main_rect_;

 private:
  void start_player_with(const std::string& base, const std::vector<std::string>& args);
  std::unique_ptr<testing_support::TempDir> home_;
  std::unique_ptr<testing_support::TempDir> scratch_;
};

// Pixels of dark list text (the lists draw their rows in a dark ink on white).
bool is_ink(int r, int g, int b);
// Pixels of the lyric line's light blue fill.
bool is_lyric_fill(int r, int g, int b);

}  // namespace e2e
