/*
 * Builds the real main window for catalogue tests. The constructor sets the home folder, a silent
 * audio sink and the network time-outs before it creates the runtime and its windows. start must
 * come next: it points the services at the test's servers, binds the shell, catalogue and player
 * handlers in that order, and loads the main window. The user actions go through the runtime and
 * settle afterwards. The readers convert GBK cells and captions to UTF-8.
 */
#include "main_window_fixture.h"

#include <chrono>
#include <cstdlib>

#include "catalogue/download_queue.h"
#include "catalogue/handlers.h"
#include "net/http_request.h"
#include "player/handlers.h"
#include "program/window_handlers.h"
#include "program/windows.h"
#include "shell/application.h"
#include "support/app_environment.h"
#include "support/recording_server.h"

namespace catalogue_test {
std::string dead_base() {
  // A recording server is started only to learn its base URL, then destroyed at the end of the
  // lambda. The function-local static keeps that one URL for the whole test program.
  static const std::string base = [] {
    testing_support::RecordingServer gone;
    return gone.base_url();
  }();
  return base;
}

MainWindowTest::MainWindowTest() {
  setenv("TUNEWELL_HOME", home.str().c_str(), 1);
  // Playback goes nowhere audible unless a test asks for the sound server.
  setenv("TUNEWELL_AUDIO_SINK", "fakesink sync=true", 1);
  // Both time-outs are 3 s, so a request to a silent server fails well inside serve_until's 20 s
  // limit.
  net::set_time_outs({std::chrono::milliseconds(3000), std::chrono::milliseconds(3000)});
  ui = std::make_unique<shell::Runtime>(dialogs);
  shell::add_program_windows(*ui);
}

MainWindowTest::~MainWindowTest() {
  // The runtime is destroyed explicitly, and pending events are then served, so anything its
  // teardown posted runs before state, dialogs and home are destroyed.
  ui.reset();
  testing_support::process_events();
}

void MainWindowTest::start(const std::string& catalogue, const std::string& kuwo_web,
                           const std::string& kuwo_mobile) {
  // The bases are set before the handlers are bound and the window loads, because loading the
  // window already asks kuwo_web for the charts.
  setenv("TUNEWELL_CATALOGUE_BASE", catalogue.c_str(), 1);
  setenv("TUNEWELL_KUWO_WEB_BASE", kuwo_web.c_str(), 1);
  setenv("TUNEWELL_KUWO_MOBILE_BASE", kuwo_mobile.c_str(), 1);
  shell::register_window_handlers(*ui, state);
  catalogue::register_handlers(*ui, state);
  player::register_handlers(*ui, state);
  ASSERT_TRUE(ui->load_window(shell::units::kMainWindowId));
  testing_support::process_events();
  settle();
}

void MainWindowTest::settle() {
  testing_support::settle();
}

void MainWindowTest::act(shell::UnitRef unit, shell::EventId event, const shell::EventArgs& args) {
  ui->raise(unit, event, args);
  settle();
}

void MainWindowTest::type_keyword(std::string_view text) {
  // The caption is stored in GBK, so the UTF-8 text is converted first. Only the text is set: no
  // search runs until a key is pressed.
  ui->set_text(shell::units::kSearchBox, shell::Prop::caption, gbk(text));
}

void MainWindowTest::press_key(int key_code) {
  act(shell::units::kSearchBox, shell::kKeyDown, {key_code, 0, 0});
}

void MainWindowTest::show_tab(int page) {
  // The index is set directly, not through act, so nothing is settled afterwards.
  ui->set_number(shell::units::kTabs, shell::Prop::current_index, page);
}

void MainWindowTest::select_row(shell::UnitRef view, int r) {
  ui->set_number(view, shell::Prop::current_index, r);
}

std::vector<std::string> MainWindowTest::row(shell::UnitRef view, int r) const {
  std::vector<std::string> cells;
  // Five columns are always read, whatever the view holds, and each GBK cell is converted to
  // UTF-8.
  for (int column = 0; column < 5; ++column) cells.push_back(utf8(ui->cell(view, r, column)));
  return cells;
}

std::vector<std::vector<std::string>> MainWindowTest::rows(shell::UnitRef view) const {
  std::vector<std::vector<std::string>> all;
  for (int r = 0; r < ui->row_count(view); ++r) all.push_back(row(view, r));
  return all;
}

// Polls done() and serves events in slices of 5 between checks. ASSERT_LT returns from this
// function only, so the caller carries on after a timeout.
void MainWindowTest::serve_until(const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the window never got there";
    testing_support::process_events(5);
  }
}

void MainWindowTest::finish_downloads() {
  // Waits until catalogue::downloads_busy reports nothing left.
  serve_until([] { return !catalogue::downloads_busy(); });
}

std::string MainWindowTest::caption_of(shell::UnitRef unit) const {
  return utf8(ui->text(unit, shell::Prop::caption));
}

}  // namespace catalogue_test
