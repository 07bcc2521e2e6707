// Tunewell: start-up, the message loop, and clean-up at exit.
#include <filesystem>
#include <system_error>

#include "catalogue/handlers.h"
#include "media/media_engine.h"
#include "platform/codepage.h"
#include "platform/environment.h"
#include "player/handlers.h"
#include "program/program_state.h"
#include "program/texts.h"
#include "program/units.h"
#include "program/window_handlers.h"
#include "program/windows.h"
#include "shell/application.h"
#include "shell/qt_dialogs.h"
#include "shell/runtime.h"
#include "shell/runtime_error.h"

int main(int argc, char** argv) {
  shell::Application app(argc, argv);
  // Relative paths mean the program's folder, where the settings file lies;
  // an unreachable folder leaves the current one (every path used is full).
  std::error_code ignored;
  std::filesystem::current_path(platform::gbk_to_utf8_bytes(platform::program_folder()), ignored);
  shell::QtDialogs dialogs;
  // The program-wide state outlives the runtime whose handlers use it.
  shell::ProgramState state;
  // Also the runtime error box's dialogs; media plays through platform::Mci.
  shell::Runtime ui(dialogs, media::make_mci_engine);
  shell::add_program_windows(ui);
  shell::register_window_handlers(ui, state);
  catalogue::register_handlers(ui, state);
  player::register_handlers(ui, state);
  if (!ui.load_window(shell::units::kMainWindowId))
    shell::runtime_error(0, shell::texts::kStartWindowFailed);
  return ui.run();
}
