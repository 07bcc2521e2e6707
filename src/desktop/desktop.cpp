#include "desktop/desktop.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "desktop/controls.h"
#include "desktop/keyboard.h"
#include "desktop/mpris.h"
#include "desktop/single_instance.h"
#include "desktop/tray_items.h"

namespace desktop {
namespace {

constexpr int kTipPollMs = 500;

}  // namespace

std::vector<std::string> file_arguments(int argc, char** argv) {
  std::vector<std::string> files;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (options && arg == "--") {
      options = false;
      continue;
    }
    if (options && arg.startsWith('-')) continue;
    if (arg.contains("://") || arg.startsWith("file:"))
      files.push_back(arg.toStdString());
    else
      files.push_back(QDir::cleanPath(QFileInfo(arg).absoluteFilePath()).toStdString());
  }
  return files;
}

struct Desktop::Impl {
  Impl(shell::Runtime& u, shell::ProgramState& s)
      : ui(u), state(s), mpris(u, s), instance([this](const auto& files) { arrived(files); }) {}

  void arrived(const std::vector<std::string>& files) {
    show_window(ui);
    if (!files.empty()) open_files(ui, state, files);
  }

  shell::Runtime& ui;
  shell::ProgramState& state;
  Mpris mpris;
  InstanceServer instance;
  Keyboard keyboard{ui};
  QTimer tip_timer;
};

Desktop::Desktop(shell::Runtime& ui, shell::ProgramState& state)
    : impl_(std::make_unique<Impl>(ui, state)) {
  add_tray_items(ui);
}

Desktop::~Desktop() = default;

void Desktop::start(const std::vector<std::string>& files) {
  Impl& d = *impl_;
  if (!files.empty()) open_files(d.ui, d.state, files);
  d.instance.listen();
  d.keyboard.start();
  d.mpris.start();
  update_tray_tip(d.ui);
  QObject::connect(&d.tip_timer, &QTimer::timeout, [&d] { update_tray_tip(d.ui); });
  d.tip_timer.start(kTipPollMs);
}

}  // namespace desktop
