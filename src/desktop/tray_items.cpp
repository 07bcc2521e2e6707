/*
 * Fills the tray menu and keeps the labels and tooltip of its changing items in step with the
 * window and player. add_first adds the window, playback, repeat and shuffle items and keeps their
 * handles; add_last adds settings and quit. update rewrites the kept items' labels and the tooltip
 * from the current state, so add_first must run before update. The menu's texts are GBK, like the
 * window's.
 */
#include "desktop/tray_items.h"

#include "desktop/controls.h"
#include "desktop/preferences.h"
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

std::string repeat_text(core::Repeat repeat) {
  switch (repeat) {
    case core::Repeat::none:
      return shell::gbk(u8"循环：关闭");
    case core::Repeat::track:
      return shell::gbk(u8"循环：单曲");
    case core::Repeat::list:
      // Falls through to the list label, which also answers any value the switch does not name.
      break;
  }
  return shell::gbk(u8"循环：列表");
}
std::string shuffle_text(bool on) {
  return shell::gbk(on ? u8"随机播放：开" : u8"随机播放：关");
}

}  // namespace

void TrayItems::add_first() {
  // The lambdas capture these references rather than `this`, so they reach the runtime and state
  // directly, without going through this object.
  shell::Runtime& ui = ui_;
  shell::ProgramState& state = state_;
  // The label starts as if the window were shown; update sets it from the window's real state.
  show_item_ = ui.add_tray_menu_item(show_text(true), [&ui] {
    if (window_shown(ui))
      hide_window(ui);
    else
      show_window(ui);
  });
  play_item_ = ui.add_tray_menu_item(play_text(false), [&ui, &state] { play_pause(ui, state); });
  ui.add_tray_menu_item(shell::gbk(u8"上一曲"), [&ui, &state] { previous(ui, state); });
  ui.add_tray_menu_item(shell::gbk(u8"下一曲"), [&ui, &state] { next(ui, state); });
  repeat_item_ =
      ui.add_tray_menu_item(repeat_text(state.core.repeat()), [&state] { step_repeat(state); });
  shuffle_item_ = ui.add_tray_menu_item(shuffle_text(state.core.shuffle()),
                                        [&state] { toggle_shuffle(state); });
}

void TrayItems::add_last() {
  shell::Runtime& ui = ui_;
  shell::ProgramState& state = state_;
  ui.add_tray_menu_item(shell::gbk(u8"设置…"), [&ui, &state] { open_preferences(ui, state); });
  ui.add_tray_menu_separator();
  ui.add_tray_menu_item(shell::gbk(u8"退出"), [&ui] { quit(ui); });
}

void TrayItems::update() {
  ui_.set_tray_menu_text(show_item_, show_text(window_shown(ui_)));
  ui_.set_tray_menu_text(play_item_, play_text(playback(ui_, state_) == Playback::playing));
  ui_.set_tray_menu_text(repeat_item_, repeat_text(state_.core.repeat()));
  ui_.set_tray_menu_text(shuffle_item_, shuffle_text(state_.core.shuffle()));
  // The now-playing line is GBK already, as the tip wants it.
  const std::string line = ui_.text(shell::units::kNowPlayingLabel, shell::Prop::caption);
  // An empty now-playing line leaves the bare program name as the tip.
  ui_.set_tray_tip(line.empty() ? "Tunewell" : "Tunewell\n" + line);
}

}  // namespace desktop
