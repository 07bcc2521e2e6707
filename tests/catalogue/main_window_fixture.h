#pragma once
// The main window as the program builds it, for the catalogue's tests: the
// real runtime on Qt's offscreen platform, the shell's, catalogue's and
// player's handlers bound as at start-up, scripted dialogs, TUNEWELL_HOME in a
// temporary folder, and the outside services' bases pointing where the test
// says. Events reach handlers through Runtime::raise, as real ones do.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scripted_dialogs.h"
#include "program/program_state.h"
#include "program/units.h"
#include "shell/runtime.h"
#include "support/app_environment.h"
#include "support/temp_dir.h"

namespace catalogue_test {

using testing_support::gbk;
using testing_support::utf8;

// A base URL where nothing listens: requests to it fail at once.
std::string dead_base();

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest();
  ~MainWindowTest() override;

  // Points the services at these bases, binds the handlers and loads the main
  // window, whose start-up loads both charts from `kuwo_web`.
  void start(const std::string& catalogue, const std::string& kuwo_web,
             const std::string& kuwo_mobile);

  // The user's actions. Those that ask for something (a key, start) return
  // once the window has what they asked for: every reply has come back.
  void type_keyword(std::string_view utf8_text);  // replaces the search box text
  void press_key(int key_code);
  // Raises `event` on `unit` as the user would, then settles.
  void act(shell::UnitRef unit, shell::EventId event, const shell::EventArgs& args = {});
  // Serves events until nothing runs in the background and no completion waits.
  void settle();
  void press_enter() { press_key(13); }
  void show_tab(int page);
  void select_row(shell::UnitRef view, int row);
  // One row's cells, or every row's cells, in UTF-8.
  std::vector<std::string> row(shell::UnitRef view, int row) const;
  std::vector<std::vector<std::string>> rows(shell::UnitRef view) const;
  std::string caption_of(shell::UnitRef unit) const;  // UTF-8
  // Serves events until every download asked for has shown its outcome.
  void finish_downloads();
  // Serves events until `done()` holds; fails the test after 20 s.
  void serve_until(const std::function<bool()>& done);

  testing_support::TempDir home;
  platform::ScriptedDialogs dialogs;
  std::unique_ptr<shell::Runtime> ui;
  shell::ProgramState state;
};

}  // namespace catalogue_test
