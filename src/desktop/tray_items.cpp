#include "desktop/tray_items.h"

#include "desktop/controls.h"
#include "program/units.h"

namespace desktop {

void TrayItems::add_first() {
  shell::Runtime& ui = ui_;
  shell::ProgramState& state = state_;
  show_item_ = ui.add_tray_menu_item("Hide", [&ui] {
    if (window_shown(ui))
      hide_window(ui);
    else
      show_window(ui);
  });
  play_item_ = ui.add_tray_menu_item("Play", [&ui, &state] { play_pause(ui, state); });
  ui.add_tray_menu_item("Previous", [&ui, &state] { previous(ui, state); });
  ui.add_tray_menu_item("Next", [&ui, &state] { next(ui, state); });
}

void TrayItems::add_last() {
  shell::Runtime& ui = ui_;
  ui.add_tray_menu_separator();
  ui.add_tray_menu_item("Quit", [&ui] { quit(ui); });
}

void TrayItems::update() {
  ui_.set_tray_menu_text(show_item_, window_shown(ui_) ? "Hide" : "Show");
  ui_.set_tray_menu_text(play_item_, playback(ui_, state_) == Playback::playing ? "Pause" : "Play");
  // The now-playing line is GBK already, as the tip wants it.
  const std::string line = ui_.text(shell::units::kNowPlayingLabel, shell::Prop::caption);
  ui_.set_tray_tip(line.empty() ? "Tunewell" : "Tunewell\n" + line);
}

}  // namespace desktop
