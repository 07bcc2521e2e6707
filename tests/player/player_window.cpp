/*
 * Drives the real main window for the player's tests. The fixture points the program's home at a
 * temporary folder and every outside service base at a port where nothing listens, then builds the
 * runtime with the program's windows. start() binds the shell, catalogue and player handlers and
 * only then loads the main window. Each user-action helper sets a unit property or raises an event
 * through the runtime, and most then settle, so handlers have finished before a test checks
 * anything. The readers turn the runtime's GBK text into UTF-8, and with_popup runs an action and
 * inspects whatever Qt popup menu is active afterwards.
 */
#include "player_window.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <cstdlib>
#include <stdexcept>

#include "catalogue/handlers.h"
#include "media/media_support.h"
#include "player/handlers.h"
#include "program/handler_ids.h"
#include "program/window_handlers.h"
#include "program/windows.h"
#include "shell/application.h"
#include "support/app_environment.h"

namespace player_test {
namespace {

namespace u = shell::units;

}  // namespace

std::filesystem::path make_mp3(const std::filesystem::path& dir, const std::string& name, int ms) {
  // Delegates to the shared media helper; the variant below differs only in how the file is
  // written.
  return media_test::make_mp3(dir, name, ms);
}

std::filesystem::path make_mp3_without_length_header(const std::filesystem::path& dir,
                                                     const std::string& name, int ms) {
  const std::filesystem::path mp3 = dir / name;
  // sox synthesises a 440 Hz sine at 44100 Hz, two channels, half volume, and writes the MP3
  // itself. The duration is ms / 1000.0 seconds, so ms = 2500 passes "2.500000" to synth. A
  // non-zero exit throws, so a test stops here instead of running without its file.
  if (media_test::run({"sox", "-n", "-r", "44100", "-c", "2", mp3.string(), "synth",
                       std::to_string(ms / 1000.0), "sine", "440", "vol", "0.5"}) != 0)
    throw std::runtime_error("sox failed");
  return mp3;
}

PlayerWindowTest::PlayerWindowTest() {
  // Set before the runtime is built and before start() loads the window, so everything that reads
  // these variables sees the temporary home; overwrite flag 1 replaces values left by an earlier
  // test.
  setenv("TUNEWELL_HOME", home.str().c_str(), 1);
  // The charts at start-up and any search fail at once.
  const std::string nowhere = "http://127.0.0.1:" + std::to_string(media_test::dead_port());
  setenv("TUNEWELL_CATALOGUE_BASE", nowhere.c_str(), 1);
  setenv("TUNEWELL_KUWO_WEB_BASE", nowhere.c_str(), 1);
  setenv("TUNEWELL_KUWO_MOBILE_BASE", nowhere.c_str(), 1);
  unsetenv("TUNEWELL_AUDIO_SINK");  // real playback into the test sound server
  // Only the window templates are added here; the handlers wait for start(), so a test can prepare
  // files or state first.
  ui = std::make_unique<shell::Runtime>(dialogs);
  shell::add_program_windows(*ui);
}

PlayerWindowTest::~PlayerWindowTest() {
  // The runtime is reset before the members' own destruction, so it goes while state still exists.
  // Otherwise state, declared after ui, would be destroyed first. The event pump then lets
  // deletions queued by the teardown run.
  ui.reset();
  testing_support::process_events();
}

void PlayerWindowTest::start(std::optional<std::string> folder) {
  // The list file is written GBK-encoded with CRLF lines under section 列表, key 列表1. Without a
  // folder no file is written, and start-up finds none.
  if (folder)
    testing_support::write_file(home.path() / "列表.ini",
                                gbk("[列表]\r\n列表1=" + *folder + "\r\n"));
  // Bound before load_window because loading the main window runs start-up, which calls into these
  // handlers.
  shell::register_window_handlers(*ui, state);
  catalogue::register_handlers(*ui, state);
  player::register_handlers(*ui, state);
  ASSERT_TRUE(ui->load_window(u::kMainWindowId));
  testing_support::process_events();
  testing_support::settle();
}

void PlayerWindowTest::click(shell::UnitRef button) {
  // Flips pressed before raising the click, as a real two-state button changes state before it
  // reports the click; an unpressed button goes from false to true.
  ui->set_flag(button, shell::Prop::pressed, !ui->flag(button, shell::Prop::pressed));
  ui->raise(button, shell::kButtonClicked);
  testing_support::settle();
}

void PlayerWindowTest::tick(shell::UnitRef timer) {
  ui->raise(timer, shell::kTimerTick);
  testing_support::settle();
}

void PlayerWindowTest::select_entry(int index) {
  // Only moves the current index: no event is raised and nothing settles, so handlers react only
  // to a later action such as the double-click.
  ui->set_number(u::kLocalList, shell::Prop::current_index, index);
}

void PlayerWindowTest::double_click_entry(int index) {
  select_entry(index);
  ui->raise(u::kLocalList, shell::kListItemDoubleClicked);
  testing_support::settle();
}

void PlayerWindowTest::play_pause_continue() {
  ui->invoke(shell::HandlerId::play_pause_continue);
  testing_support::settle();
}

void PlayerWindowTest::show_page(int page) {
  // Sets the property directly, with no raised event and no settle afterwards.
  ui->set_number(u::kPages, shell::Prop::current_index, page);
}

void PlayerWindowTest::move_bar(shell::UnitRef bar, long long position) {
  ui->set_number(bar, shell::Prop::position, position);
}

std::string PlayerWindowTest::caption(shell::UnitRef unit) const {
  // The runtime holds GBK text; utf8 converts it so tests compare against UTF-8 literals.
  return utf8(ui->text(unit, shell::Prop::caption));
}

std::vector<std::string> PlayerWindowTest::entries(shell::UnitRef list) const {
  std::vector<std::string> out;
  for (int i = 0; i < ui->list_count(list); ++i) out.push_back(utf8(ui->list_text(list, i)));
  return out;
}

std::vector<long long> PlayerWindowTest::values(shell::UnitRef list) const {
  std::vector<long long> out;
  for (int i = 0; i < ui->list_count(list); ++i) out.push_back(ui->list_value(list, i));
  return out;
}

bool PlayerWindowTest::visible(shell::UnitRef unit) const {
  return ui->flag(unit, shell::Prop::visible);
}

long long PlayerWindowTest::number(shell::UnitRef unit, shell::Prop prop) const {
  return ui->number(unit, prop);
}

std::vector<std::string> PlayerWindowTest::paths() const {
  std::vector<std::string> out;
  for (const std::string& p : state.local_song_paths.items()) out.push_back(utf8(p));
  return out;
}

std::string PlayerWindowTest::ini() const {
  return utf8(testing_support::read_file(home.path() / "列表.ini"));
}

std::string PlayerWindowTest::program_path(const std::filesystem::path& dir,
                                           const std::string& name) {
  // Joins in UTF-8 first and converts the whole path to GBK, the form the paths() reader converts
  // back.
  return gbk((dir / name).string());
}

std::optional<std::vector<MenuItem>> with_popup(const std::function<void()>& action,
                                                const std::string& choose) {
  std::optional<std::vector<MenuItem>> seen;
  action();
  // The popup shows without waiting for the choice: it is up as soon as the
  // action has returned, or it never opens.
  if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
    // An opened menu yields a list even when no item is visible; nullopt means only that no menu
    // was up.
    seen.emplace();
    QAction* chosen = nullptr;
    for (QAction* a : menu->actions()) {
      if (!a->isVisible() || a->isSeparator()) continue;
      // Qt shows "&&" as one literal ampersand, so the caption is unescaped to what the user
      // reads: "A&&B" becomes "A&B".
      const std::string text =
          a->text().replace(QLatin1String("&&"), QLatin1String("&")).toStdString();
      seen->push_back({text, a->isEnabled()});
      // With duplicate captions the last match wins; an empty choose never matches.
      if (!choose.empty() && text == choose) chosen = a;
    }
    if (chosen) {
      // Choose it as the keyboard does, so that the menu reports it.
      menu->setActiveAction(chosen);
      // Return on the active action triggers it through the menu's own key handling.
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(menu, &enter);
    } else {
      menu->close();
    }
  }
  // Lets handlers triggered by the chosen item run before the caller checks their effect.
  testing_support::settle();
  return seen;
}

}  // namespace player_test
