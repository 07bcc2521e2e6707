// Tunewell: start-up, the message loop, and clean-up at exit.
#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "catalogue/handlers.h"
#include "desktop/desktop.h"
#include "desktop/portal_dialogs.h"
#include "desktop/single_instance.h"
#include "media/media_engine.h"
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
#include "text/gbk.h"

namespace {

void print_help() {
  const std::string settings = text::gbk_to_utf8(platform::program_folder_path());
  std::printf(
      "usage: tunewell [--help | --version] [COMMAND] [FILE.mp3 | URL]...\n"
      "Searches a catalogue service for songs, plays and downloads them (MP3 with\n"
      "its .lrc lyric) and shows the current lyric line in a window of its own.\n"
      "\n"
      "Files named are added to the local list and the first one plays; a\n"
      "Tunewell already running takes them and comes to the front.\n"
      "\n"
      "  --help     show this text and exit\n"
      "  --version  show the version and exit\n"
      "\n"
      "Commands for the running player (one starts when none runs):\n"
      "  --play-pause, --play, --pause, --stop, --next, --previous\n"
      "\n"
      "Settings: %s/列表.ini\n"
      "  (TUNEWELL_HOME when set; the executable's folder when a file named %s\n"
      "  lies beside it; else $XDG_CONFIG_HOME/tunewell, by default ~/.config/tunewell)\n"
      "\n"
      "Environment: TUNEWELL_CATALOGUE_BASE, TUNEWELL_KUWO_WEB_BASE,\n"
      "TUNEWELL_KUWO_MOBILE_BASE, TUNEWELL_CA_FILE, TUNEWELL_AUDIO_SINK, TUNEWELL_HOME;\n"
      "see tunewell(1).\n",
      settings.c_str(), platform::kPortableMarker);
}

// --help and --version are answered before anything opens a window, so they
// work without a display; other arguments are left to the window system.
bool answered_command_line(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      print_help();
      return true;
    }
    if (arg == "--version") {
      std::printf("tunewell %s\n", TUNEWELL_VERSION);
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (answered_command_line(argc, argv)) return 0;
  // GStreamer's streaming threads would each get a malloc arena of their own
  // (megabytes apiece for a few small buffers); the program's threads do little
  // allocating, so they share two.
  mallopt(M_ARENA_MAX, 2);
  shell::Application app(argc, argv);
  // Before the working folder changes: relative names mean the caller's folder.
  const std::vector<std::string> files = desktop::file_arguments(argc, argv);
  if (desktop::hand_to_running_player(files)) return 0;
  // Relative paths mean the program's folder, where the settings file lies;
  // an unreachable folder leaves the current one (every path used is full).
  std::error_code ignored;
  std::filesystem::current_path(text::gbk_to_utf8(platform::program_folder()), ignored);
  shell::QtDialogs qt_dialogs;
  desktop::PortalDialogs dialogs(qt_dialogs);
  // The program-wide state outlives the runtime whose handlers use it.
  shell::ProgramState state;
  // Also the runtime error box's dialogs; media plays through GStreamer.
  shell::Runtime ui(dialogs, media::make_gstreamer_engine);
  shell::add_program_windows(ui);
  shell::register_window_handlers(ui, state);
  catalogue::register_handlers(ui, state);
  player::register_handlers(ui, state);
  desktop::Desktop desk(ui, state);
  if (!ui.load_window(shell::units::kMainWindowId))
    shell::runtime_error(0, shell::texts::kStartWindowFailed);
  desk.start(files);
  return ui.run();
}
