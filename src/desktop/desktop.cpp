#include "desktop/desktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include "desktop/controls.h"
#include "desktop/keyboard.h"
#include "desktop/mpris.h"
#include "desktop/notifications.h"
#include "desktop/preferences.h"
#include "desktop/quit_signals.h"
#include "desktop/session.h"
#include "desktop/single_instance.h"
#include "desktop/tray_items.h"
#include "platform/files.h"
#include "program/handler_ids.h"
#include "program/units.h"

namespace desktop {
namespace {

constexpr int kTipPollMs = 500;
// The session is written this often when it changed, and when the program closes.
constexpr int kSessionSaveMs = 5000;
constexpr qint64 kPositionSaveMs = 60000;

}  // namespace

namespace {

// A launch's commands travel with its files; no file argument looks like this
// (each is an absolute path or has "://").
constexpr char kCommandPrefix[] = "command:";
constexpr const char* kCommands[] = {"play-pause", "play", "pause", "stop", "next", "previous"};

}  // namespace

bool is_command_option(const std::string& argument) {
  for (const char* command : kCommands)
    if (argument == std::string("--") + command) return true;
  return false;
}

std::vector<std::string> file_arguments(int argc, char** argv) {
  std::vector<std::string> files;
  std::vector<std::string> commands;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (options && arg == "--") {
      options = false;
      continue;
    }
    if (options && is_command_option(arg.toStdString())) {
      commands.push_back(kCommandPrefix + arg.mid(2).toStdString());
      continue;
    }
    if (options && arg.startsWith('-')) continue;
    if (arg.contains("://") || arg.startsWith("file:"))
      files.push_back(arg.toStdString());
    else
      files.push_back(QDir::cleanPath(QFileInfo(arg).absoluteFilePath()).toStdString());
  }
  files.insert(files.end(), commands.begin(), commands.end());
  return files;
}

struct Desktop::Impl {
  Impl(shell::Runtime& u, shell::ProgramState& s)
      : ui(u), state(s), mpris(u, s), instance([this](const auto& files) { arrived(files); }) {}

  void arrived(const std::vector<std::string>& entries) {
    std::vector<std::string> files, commands;
    split(entries, files, commands);
    // A launch with only commands (a desktop action, a media key binding)
    // leaves the window where it is.
    if (commands.empty() || !files.empty()) show_window(ui);
    if (!files.empty()) open_files(ui, state, files);
    run(commands);
  }

  static void split(const std::vector<std::string>& entries, std::vector<std::string>& files,
                    std::vector<std::string>& commands) {
    const std::string prefix = kCommandPrefix;
    for (const std::string& e : entries) (e.rfind(prefix, 0) == 0 ? commands : files).push_back(e);
    for (std::string& c : commands) c.erase(0, prefix.size());
  }

  void run(const std::vector<std::string>& commands) {
    for (const std::string& c : commands) {
      if (c == "play-pause") play_pause(ui, state);
      if (c == "play") play(ui, state);
      if (c == "pause") pause(ui, state);
      if (c == "stop") stop(ui, state);
      if (c == "next") next(ui, state);
      if (c == "previous") previous(ui, state);
    }
  }

  void restore() {
    full_width = static_cast<int>(ui.number(shell::units::kMainWindow, shell::Prop::width));
    const KeyValues session = read_session_file();
    for (const auto& kv : session)
      if (is_place_key(kv.first)) remembered_place.push_back(kv);
    restore_session(ui, state, session);
  }

  static bool is_place_key(const std::string& key) {
    return key == "window.left" || key == "window.top";
  }

  void save(bool closing = false) {
    // Without its window the session would read as empty.
    if (!ui.window_exists(shell::units::kMainWindowId)) return;
    KeyValues now = current_session(ui, state, full_width);
    // Where the desktop places windows (Wayland) the window cannot know its
    // place: the one an X11 run remembered is kept, never overwritten by 0,0.
    if (!ui.can_place_windows()) {
      std::erase_if(now, [](const auto& kv) { return is_place_key(kv.first); });
      now.insert(now.begin(), remembered_place.begin(), remembered_place.end());
    }
    const std::string text = format_key_values(now);
    if (text == saved) return;
    // While a track plays only its position moves; for that alone the file
    // (and its fsync) is written once a minute, so the disk may sleep.
    std::erase_if(now, [](const auto& kv) { return kv.first == "track.position"; });
    std::string rest = format_key_values(now);
    if (!closing && rest == saved_rest && since_saved.isValid() &&
        since_saved.elapsed() < kPositionSaveMs)
      return;
    if (!platform::write_whole_file(session_file_path(), text)) return;
    saved = text;
    saved_rest = std::move(rest);
    since_saved.start();
  }

  void close() {
    save(true);
    ui.destroy_window(shell::units::kMainWindowId);
  }

  shell::Runtime& ui;
  shell::ProgramState& state;
  std::unique_ptr<QuitSignals> quit_signals;
  int full_width = 0;
  KeyValues remembered_place;  // window.left and window.top as the session had them
  std::string saved;
  std::string saved_rest;  // `saved` without the position
  QElapsedTimer since_saved;
  QTimer save_timer;
  Mpris mpris;
  InstanceServer instance;
  TrayItems tray{ui, state};
  Keyboard keyboard{ui, state};
  TrackNotifier notifier{ui, state};
  QTimer tip_timer;
  int tray_listener = 0;
  ~Impl() {
    if (tray_listener) state.core.unlisten(tray_listener);
  }
};

Desktop::Desktop(shell::Runtime& ui, shell::ProgramState& state)
    : impl_(std::make_unique<Impl>(ui, state)) {
  impl_->tray.add_first();
}

Desktop::~Desktop() = default;

void Desktop::start(const std::vector<std::string>& entries) {
  Impl& d = *impl_;
  std::vector<std::string> files, commands;
  Impl::split(entries, files, commands);
  // The desktop's signals to end (logout, Ctrl+C) end it as the close label
  // does, from before anything can be asked of it.
  d.quit_signals = std::make_unique<QuitSignals>([&d] { d.close(); });
  // Reachable before the session comes back: a second launch during a slow
  // restore hands its files over instead of starting a second player.
  d.instance.listen();
  d.mpris.start();
  d.restore();
  if (!files.empty()) open_files(d.ui, d.state, files);
  // The close label ends the program: the session is written first.
  d.ui.bind(shell::HandlerId::close_main, [&d](const shell::EventArgs&) {
    d.close();
    return shell::HandlerResult();
  });
  QObject::connect(&d.save_timer, &QTimer::timeout, [&d] { d.save(); });
  d.save_timer.start(kSessionSaveMs);
  d.keyboard.start();
  d.notifier.start();
  install_top_bar_menu(d.ui, d.state);
  d.tray.add_last();
  d.tray.update();
  d.tray_listener = d.state.core.listen([&d] { d.tray.update(); });
  QObject::connect(&d.tip_timer, &QTimer::timeout, [&d] { d.tray.update(); });
  d.tip_timer.start(kTipPollMs);
  d.run(commands);
}

}  // namespace desktop
