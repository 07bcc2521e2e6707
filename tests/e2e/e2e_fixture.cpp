/*
 * Gives every end-to-end test a shared world and the steps to use it. SetUpTestSuite builds one
 * library of generated MP3s and lyric files in a temporary root and starts the catalogue service
 * over it, kept in a file-level Suite until TearDownTestSuite stops it and checks its sanitizer
 * report. Each test's SetUp checks for display and sound server, clears its earlier pictures and
 * makes a fresh home and scratch directory. start_player_with then launches the player and waits
 * for both windows and a first paint. The remaining helpers drive searches, read the service's
 * request log from a saved offset and judge the screen by counting pixels.
 */
#include "e2e_fixture.h"

#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "catalogue_harness.h"

namespace e2e {
namespace fs = std::filesystem;

const Track kHarborOne{"Harbor Song 1", "Mira", "Harbor Song 1.mp3"};
const Track kHarborTwo{"Harbor Song 2", "Mira", "Harbor Song 2.mp3"};
const Track kNightSignal{"夜空信号", "林小北", "夜空信号 - 林小北.mp3"};
const std::vector<std::string> kLyricLines = {"Harbor line one", "Harbor line two"};

namespace {

// Holds everything shared by the tests of a suite; the root directory owns the library and service
// files on disk.
struct Suite {
  testing_support::TempDir root;
  fs::path library;
  std::unique_ptr<catalogue_test::Catalogue> catalogue;
};
std::unique_ptr<Suite> suite;

// Long enough that whole seconds reach the end before the file does (the play
// timer moves on when the position reaches the length in whole seconds).
constexpr double kHarborSeconds = 6.5;

// Lines get timestamps two seconds apart, [00:00.00] then [00:02.00]; the single leading 0 keeps
// the format right for up to five lines.
void write_lyric(const fs::path& mp3) {
  std::string text = "[ti:Harbor]\n";
  for (std::size_t i = 0; i < kLyricLines.size(); ++i)
    text += "[00:0" + std::to_string(2 * i) + ".00]" + kLyricLines[i] + "\n";
  testing_support::write_file(fs::path(mp3).replace_extension(".lrc"), text);
}

void make_library(const fs::path& dir) {
  using catalogue_test::make_mp3;
  using catalogue_test::Mp3;
  make_mp3(dir / kHarborOne.file,
           Mp3(kHarborOne.name, kHarborOne.artist, "Coast", kHarborSeconds, 0));
  make_mp3(dir / kHarborTwo.file,
           Mp3(kHarborTwo.name, kHarborTwo.artist, "Coast", kHarborSeconds, 5));
  write_lyric(dir / kHarborOne.file);
  write_lyric(dir / kHarborTwo.file);
  // This file's tags are empty, so the file name is all that carries its title and artist.
  make_mp3(dir / kNightSignal.file, Mp3("", "", "", 2.0, 3));
  // One short file under many names: enough rows for a second page.
  const fs::path kite = dir.parent_path() / "kite.mp3";
  make_mp3(kite, Mp3("", "", "", 1.0, 7));
  for (int i = 1; i <= kKiteCount; ++i) {
    char name[64];
    // %02d gives "Kite 01 - Echo.mp3", "Kite 02 - Echo.mp3" and so on, keeping names the same
    // length and in order.
    std::snprintf(name, sizeof name, "Kite %02d - Echo.mp3", i);
    fs::copy_file(kite, dir / name, fs::copy_options::overwrite_existing);
  }
}

// Pictures are named after the test that took them: "Suite.Test-label.png".
std::string artifact_prefix() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Outside a running test, as in the suite-wide setup and teardown, the prefix is "suite-".
  return (info ? std::string(info->test_suite_name()) + "." + info->name() : "suite") + "-";
}

std::string artifact_name(const std::string& label) {
  return artifact_prefix() + label + ".png";
}

}  // namespace

void EndToEndTest::SetUpTestSuite() {
  suite = std::make_unique<Suite>();
  suite->library = suite->root.path() / "library";
  make_library(suite->library);
  // The service keeps its state file inside the temporary root, so nothing leaks between runs.
  suite->catalogue = std::make_unique<catalogue_test::Catalogue>(
      suite->library, suite->root.path() / "service",
      std::vector<std::string>{"--state", (suite->root.path() / "service/state.json").string()});
}

void EndToEndTest::TearDownTestSuite() {
  // Ended as a user ends it: a sanitized service checks for leaks on the way
  // out and says so in its status.
  if (suite && suite->catalogue && suite->catalogue->running()) {
    EXPECT_EQ(suite->catalogue->stop(), 0) << "tunewell-catalogue did not end cleanly";
    EXPECT_EQ(sanitizer_report(suite->catalogue->log()), "");
  }
  suite.reset();
}

void EndToEndTest::SetUp() {
  std::string why;
  // Missing services skip the test locally but fail it under CI, where they must be present.
  if (!display_up(why) || !sound_server_up(why)) {
    if (in_ci()) FAIL() << why;
    GTEST_SKIP() << why;
  }
  ASSERT_TRUE(suite && suite->catalogue && suite->catalogue->running())
      << "the test library or the catalogue service could not be set up";
  // Pictures of an earlier run of this test would mislead.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(E2E_ARTIFACTS, ec))
    if (e.path().filename().string().rfind(artifact_prefix(), 0) == 0) fs::remove(e.path(), ec);
  // Each test starts from an empty home and scratch directory, so settings from one test cannot
  // reach the next.
  home_ = std::make_unique<testing_support::TempDir>();
  scratch_ = std::make_unique<testing_support::TempDir>();
}

void EndToEndTest::TearDown() {
  // The service lives for the whole suite: the first test to see its report fails.
  static bool service_reported = false;
  if (const std::string report = sanitizer_report(service_log());
      !report.empty() && !service_reported) {
    service_reported = true;
    ADD_FAILURE() << "tunewell-catalogue reported:\n" << report;
  }
  // On failure the whole screen, the player's output and the service log are kept for diagnosis;
  // the player is ended afterwards by the reset either way.
  if (HasFailure() && player_) {
    const fs::path shot = fs::path(E2E_ARTIFACTS) / artifact_name("failure");
    if (capture(0, shot)) std::printf("screen at the failure: %s\n", shot.c_str());
    std::printf("--- player output ---\n%s\n--- service log ---\n%s\n", player_->output().c_str(),
                service_log().c_str());
  }
  player_.reset();
}

std::string EndToEndTest::catalogue_base() {
  return suite->catalogue->base();
}

void EndToEndTest::start_player_at(const std::string& base) {
  start_player_with(base, {});
}

void EndToEndTest::start_player(const std::vector<std::string>& args) {
  start_player_with({}, args);
}

void EndToEndTest::start_player_with(const std::string& base,
                                     const std::vector<std::string>& args) {
  player_ =
      std::make_unique<PlayerProcess>(home(), base.empty() ? suite->catalogue->base() : base, args);
  ASSERT_TRUE(player_->started()) << "cannot start " << TUNEWELL_BIN;
  const auto main = player_->wait_main_window();
  ASSERT_TRUE(main) << "the main window did not appear; player output:\n" << player_->output();
  main_window_ = *main;
  const auto lyric = player_->wait_lyric_window(5s);
  ASSERT_TRUE(lyric) << "the lyric window did not appear";
  lyric_window_ = *lyric;
  // main_rect returns an empty Rect when the geometry is unknown, so the width check below catches
  // a window that could not be measured.
  main_rect_ = main_rect();
  ASSERT_GT(main_rect_.width, 0);
  // Viewable is not yet drawn (a slow, sanitized build shows black a while):
  // the top bar's light icon and texts on the purple mark the first paint.
  ASSERT_TRUE(poll_until(
      [&] {
        const Picture shot = capture_main("started");
        // The top 50 rows of the window must hold more than 200 pixels brighter than 200 in every
        // channel; a failed capture gives an empty picture, which counts 0 and keeps the poll
        // going.
        return shot.count({0, 0, main_rect_.width, 50},
                          [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; }) > 200;
      },
      10s))
      << "the main window was not drawn";
}

void EndToEndTest::require_tray() {
  if (tray_area()) return;
  if (in_ci()) FAIL() << "no tray host (trayer) runs on the display";
  GTEST_SKIP() << "no tray host (trayer) runs on the display";
}

void EndToEndTest::require_session_bus() {
  // Both the bus address and a working playerctl are needed; CI fails and elsewhere skips, as for
  // the display.
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") && run_command("playerctl --version") == 0) return;
  if (in_ci()) FAIL() << "no session bus or no playerctl (scripts/test-services.sh, install-deps)";
  GTEST_SKIP() << "no session bus or no playerctl";
}

bool EndToEndTest::wait_on_bus(Millis limit) const {
  return poll_until(
      [] {
        std::string out;
        // The player counts as registered once its name shows in playerctl's list of players.
        run_command("playerctl --list-all", &out);
        return out.find("tunewell") != std::string::npos;
      },
      limit);
}

// Uses the same home as the running player, so the second launch sees the same settings; it does
// not wait for any window.
std::unique_ptr<PlayerProcess> EndToEndTest::launch_again(
    const std::vector<std::string>& args) const {
  return std::make_unique<PlayerProcess>(home(), suite->catalogue->base(), args);
}

Rect EndToEndTest::main_rect() const {
  return window_rect(main_window_).value_or(Rect{});
}

Picture EndToEndTest::capture_main(const std::string& label) const {
  return capture(main_window_, fs::path(E2E_ARTIFACTS) / artifact_name(label)).value_or(Picture{});
}

Picture EndToEndTest::capture_lyric(const std::string& label) const {
  return capture(lyric_window_, fs::path(E2E_ARTIFACTS) / artifact_name(label)).value_or(Picture{});
}

void EndToEndTest::search_for(const std::string& keyword) {
  click(on_main(main_window::kSearchBox));
  // Ctrl+A selects the box's old text so the paste replaces it.
  press_keys("ctrl+a");
  ASSERT_TRUE(paste_text(keyword)) << "the player did not take the keyword from the clipboard";
  press_keys("Return");
}

void EndToEndTest::queue_by_search(const Track& track) {
  // The log offset is taken before searching so only requests caused by this search are looked at.
  const std::size_t mark = log_mark();
  search_for(track.name);
  ASSERT_TRUE(wait_request(mark, search_request(track.name, 1)));
  ASSERT_TRUE(row_shown(main_window::kResultsList, 0, "found"));
  double_click(on_main(main_window::list_view_row(main_window::kResultsList, 0)));
}

std::string EndToEndTest::search_request(const std::string& keyword, int page) {
  // The keyword "Mira" on page 1 gives /api/music/list?key= followed by its encoded form, then
  // &pageNo=1&pageSize=50.
  return "/api/music/list?key=" + keyword_query(keyword) + "&pageNo=" + std::to_string(page) +
         "&pageSize=50";
}

int EndToEndTest::row_ink(const Picture& shot, const Rect& list, int row) {
  const Point at = main_window::list_view_row(list, row);
  // Counts ink in a band 200 pixels wide from the list's left edge, spanning the row's height less
  // two pixels at top and bottom so neighbouring rows are left out.
  return shot.count(
      {list.x, at.y - main_window::kRowHeight / 2 + 2, 200, main_window::kRowHeight - 4}, is_ink);
}

bool EndToEndTest::row_shown(const Rect& list, int row, const std::string& label) const {
  // A row counts as shown once more than 30 ink pixels appear there within five seconds, each try
  // taking a fresh capture.
  return poll_until([&] { return row_ink(capture_main(label), list, row) > 30; }, 5s);
}

int EndToEndTest::local_row_ink(const Picture& shot, int row) {
  const Point at = main_window::local_list_row(row);
  return shot.count({main_window::kLocalList.x, at.y - main_window::kRowHeight / 2 + 2, 200,
                     main_window::kRowHeight - 4},
                    is_ink);
}

std::optional<SinkInput> EndToEndTest::stream() const {
  const auto mine = sink_inputs_of(player_->pid());
  // Anything but exactly one stream of the player, none or several, gives nullopt.
  if (mine.size() != 1) return std::nullopt;
  return mine.front();
}

bool EndToEndTest::stream_is(bool corked, Millis limit) const {
  return poll_until([&] { return stream() && stream()->corked == corked; }, limit, 100ms);
}

std::size_t EndToEndTest::log_mark() {
  // The log's current length serves as an offset; requests_since reads only what was written after
  // it.
  return service_log().size();
}

std::string EndToEndTest::service_log() {
  return suite && suite->catalogue ? suite->catalogue->log() : std::string();
}

std::vector<std::string> EndToEndTest::requests_since(std::size_t mark) {
  // A request line: time, client, method, target, status, bytes, elapsed.
  std::vector<std::string> requests;
  const std::string log = service_log();
  // A mark at or past the end gives no requests instead of a substring error.
  std::istringstream in(mark < log.size() ? log.substr(mark) : std::string());
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string time, client, method, target, status;
    // Lines with fewer than five fields or another method are skipped; the result holds the method
    // and target, as "GET /api/music/list?...".
    if (fields >> time >> client >> method >> target >> status &&
        (method == "GET" || method == "HEAD"))
      requests.push_back(method + " " + target);
  }
  return requests;
}

bool EndToEndTest::wait_request(std::size_t mark, const std::string& part, Millis limit) {
  return poll_until(
      [&] {
        // A request matches when its method and target contain part anywhere.
        for (const auto& r : requests_since(mark))
          if (r.find(part) != std::string::npos) return true;
        return false;
      },
      limit, 100ms);
}

std::string EndToEndTest::rid_of(const std::string& name) {
  auto client = suite->catalogue->client();
  const std::uint32_t rid = catalogue_test::rid_of(*client, name);
  // A name the service does not list records a failure but still returns "0", so the test goes on.
  EXPECT_NE(rid, 0u) << "the service does not list " << name;
  return std::to_string(rid);
}

std::string EndToEndTest::keyword_query(const std::string& keyword) {
  return catalogue_test::encode_every_byte(keyword);
}

std::string EndToEndTest::to_gbk(const std::string& utf8) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string in = utf8;
  // Room for twice the input plus four bytes; any conversion error gives an empty string.
  std::string out(utf8.size() * 2 + 4, '\0');
  char* src = in.data();
  char* dst = out.data();
  std::size_t src_left = in.size();
  std::size_t dst_left = out.size();
  const std::size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1)) return {};
  // Trims the buffer to the bytes iconv wrote.
  out.resize(out.size() - dst_left);
  return out;
}

const fs::path& EndToEndTest::library() {
  return suite->library;
}

bool is_ink(int r, int g, int b) {
  // Dark pixels count as text, allowing a little more blue than red or green.
  return r < 120 && g < 120 && b < 150;
}

bool is_lyric_fill(int r, int g, int b) {
  // Strongly blue, fairly green and weakly red pixels count as lyric fill.
  return b > 200 && g > 150 && r < 150;
}

}  // namespace e2e
