/*
 * Binds the windows' handler ids to lambdas on the runtime. Start-up reads the remembered folder,
 * loads the lyric window, invokes the folder scan and chart loading, then puts the icon in the
 * tray. One LyricControls is made per registration; it is shared by the lambdas that capture it
 * and reachable through state.lyric_controls. Closing the main window only hides it, or minimises
 * it when there is no tray, while the close label destroys it. The lyric window's colour key is
 * applied when that window is created and again after its moves settle.
 */
#include "program/window_handlers.h"

#include "program/handler_ids.h"
#include "program/lyric_controls.h"
#include "program/settings.h"
#include "program/texts.h"
#include "program/units.h"

namespace shell {
namespace {

using namespace units;

void put_icon_in_tray(Runtime& ui) {
  ui.set_tray_icon(kMainWindowId, ui.bytes(kMainWindow, Prop::icon), "");
}

// The folder is read first, so it is already in state before the scan handler runs.
void start_up(Runtime& ui, ProgramState& state, LyricControls& lyric) {
  state.music_folder = read_music_folder();
  ui.load_window(kLyricWindowId, kMainWindowId);
  ui.invoke(HandlerId::scan_music_folder);
  ui.invoke(HandlerId::load_charts);
  put_icon_in_tray(ui);
  lyric.started();
}

void hide_to_tray(Runtime& ui) {
  // Without a status area the tray icon could never bring the window back.
  if (ui.tray_available())
    ui.set_flag(kMainWindow, Prop::visible, false);
  else
    ui.set_flag(kMainWindow, Prop::minimized, true);
  put_icon_in_tray(ui);
}

void toggle_compact(Runtime& ui) {
  const long long width = ui.number(kMainWindow, Prop::width);
  // Switches only between the two exact widths: 872 becomes 272 and 272 becomes 872. Any other
  // width, say 600, stays as it is.
  if (width == kCompactWidth)
    ui.set_number(kMainWindow, Prop::width, kFullWidth);
  else if (width == kFullWidth)
    ui.set_number(kMainWindow, Prop::width, kCompactWidth);
}

// The label's grey becomes see-through: only the lyric text stays on screen.
void apply_lyric_transparency(Runtime& ui) {
  ui.set_color_key(kLyricWindowId, ui.number(kLyricLabel, Prop::back_color));
}

HandlerResult none() {
  return std::nullopt;
}

}  // namespace

void register_window_handlers(Runtime& ui, ProgramState& state) {
  // The shared-pointer copies captured below keep the controls alive for as long as the bindings
  // exist; state gets a plain pointer that owns nothing.
  auto lyric =
      std::make_shared<LyricControls>(ui, platform::SettingsFile::program_settings(), state);
  state.lyric_controls = lyric.get();
  ui.bind(HandlerId::main_created, [&ui, &state, lyric](const EventArgs&) {
    start_up(ui, state, *lyric);
    return none();
  });
  ui.bind(HandlerId::main_may_close, [&ui](const EventArgs&) -> HandlerResult {
    hide_to_tray(ui);
    return false;
  });
  ui.bind(HandlerId::main_tray_event, [&ui](const EventArgs& args) {
    // Only an event value of 1 restores the window; every other tray event is ignored here.
    if (args.a == 1) ui.set_flag(kMainWindow, Prop::visible, true);
    return none();
  });
  ui.bind(HandlerId::hide_to_tray, [&ui](const EventArgs&) {
    hide_to_tray(ui);
    return none();
  });
  ui.bind(HandlerId::close_main, [&ui](const EventArgs&) {
    ui.destroy_window(kMainWindowId);
    return none();
  });
  ui.bind(HandlerId::drag_anywhere_on, [&ui](const EventArgs&) {
    ui.set_flag(kMainWindow, Prop::drag_anywhere, true);
    return none();
  });
  ui.bind(HandlerId::drag_anywhere_off, [&ui](const EventArgs&) {
    ui.set_flag(kMainWindow, Prop::drag_anywhere, false);
    return none();
  });
  ui.bind(HandlerId::toggle_compact, [&ui](const EventArgs&) {
    toggle_compact(ui);
    return none();
  });
  ui.bind(HandlerId::search_box_focus, [&ui](const EventArgs&) {
    // Black text replaces the template's grey caption colour once the box gets focus.
    ui.set_number(kSearchBox, Prop::text_color, 0);
    ui.set_number(kSearchBox, Prop::edit_attribute, 0);
    return none();
  });
  ui.bind(HandlerId::search_box_changed, [&state](const EventArgs&) {
    // A changed keyword always starts a new result list.
    state.core.restart_search();
    return none();
  });
  ui.bind(HandlerId::lyric_window_created, [&ui, lyric](const EventArgs&) {
    apply_lyric_transparency(ui);
    lyric->window_created();
    return none();
  });
  ui.bind(HandlerId::lyric_window_moved, [&ui, lyric](const EventArgs&) {
    lyric->window_moved();
    ui.set_flag(kLyricWindow, Prop::drag_anywhere, true);
    // Zeroing and then resetting the interval restarts the countdown on each move. The timer below
    // therefore fires once, kLyricRekeyMs after the moves stop, and then stops itself.
    ui.set_number(kLyricWindowTimer, Prop::interval, 0);
    ui.set_number(kLyricWindowTimer, Prop::interval, kLyricRekeyMs);
    return none();
  });
  // The desktop lyric's controls also on the main window: not every desktop
  // has a tray.
  ui.bind(HandlerId::top_bar_menu, [&ui](const EventArgs&) {
    ui.popup_tray_menu();
    return none();
  });
  ui.bind(HandlerId::lyric_window_timer, [&ui, lyric](const EventArgs&) {
    apply_lyric_transparency(ui);
    lyric->moves_settled();
    ui.set_number(kLyricWindowTimer, Prop::interval, 0);
    return none();
  });
}

}  // namespace shell
