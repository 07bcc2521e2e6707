#include "desktop/tray_items.h"

#include "desktop/controls.h"
#include "program/units.h"
#include "shell/gbk_text.h"

namespace desktop {
namespace {

// The menu speaks the window's language: its texts are the window's GBK.
std::string show_text(bool shown) {
  return shell::gbk(shown ? u8"隐藏窗口" : u8"显示窗口");
}
std::string play_text(bool playing) {
  return shell::gbk(playing ? u8"暂停" : u8"播放");
}

}  // namespace

void TrayItems::add_first() {
  shell::Runtime& ui = ui_;
  shell::ProgramState& state = state_;
  show_item_ = ui.add_tray_menu_item(show_text(true), [&ui] {
    if (window_shown(ui))
      hide_window(ui);
    else
      show_window(ui);
  });
  play_item_ = ui.add_tray_menu_item(play_text(false), [&ui, &state] { play_pause(ui, state); });
  ui.add_tray_menu_item(shell::gbk(u8"上一曲"), [&ui, &state] { previous(ui, state); });
  ui.add_tray_menu_item(shell::gbk(u8"下一曲"), [&ui, &state] { next(ui, state); });
}

void TrayItems::add_last() {
  shell::Runtime& ui = ui_;
  ui.add_tray_menu_separator();
  ui.add_tray_menu_item(shell::gbk(u8"退出"), [&ui] { quit(ui); });
}

void TrayItems::update() {
  ui_.set_tray_menu_text(show_item_, show_text(window_shown(ui_)));
  ui_.set_tray_menu_text(play_item_, play_text(playback(ui_, state_) == Playback::playing));
  // The now-playing line is GBK already, as the tip wants it.
  const std::string line = ui_.text(shell::units::kNowPlayingLabel, shell::Prop::caption);
  ui_.set_tray_tip(line.empty() ? "Tunewell" : "Tunewell\n" + line);
}

}  // namespace desktop
