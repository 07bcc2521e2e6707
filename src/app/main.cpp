// Tunewell: start-up, the message loop, and clean-up at exit.
#include <filesystem>
#include <system_error>

#include "catalogue/handlers.h"
#include "platform/environment.h"
#include "player/handlers.h"
#include "shell/application.h"
#include "shell/gbk_text.h"
#include "shell/program_state.h"
#include "shell/qt_dialogs.h"
#include "shell/runtime.h"
#include "shell/runtime_error.h"
#include "shell/shell_handlers.h"
#include "shell/units.h"
#include "text/gbk.h"

int main(int argc, char** argv) {
  shell::Application app(argc, argv);
  // Relative paths mean the program's folder, where the settings file lies;
  // an unreachable folder leaves the current one (every path used is full).
  std::error_code ignored;
  std::filesystem::current_path(text::gbk_to_utf8(platform::program_folder()), ignored);
  shell::QtDialogs dialogs;
  // The program-wide state outlives the runtime whose handlers use it.
  shell::ProgramState state;
  shell::Runtime ui(dialogs);  // also the runtime error box's dialogs
  shell::register_shell_handlers(ui, state);
  catalogue::register_handlers(ui, state);
  player::register_handlers(ui, state);
  if (!ui.load_window(shell::units::kMainWindowId))
    shell::runtime_error(0, shell::gbk(u8"载入启动窗口失败"));
  return ui.run();
}
