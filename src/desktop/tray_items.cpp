#include "desktop/tray_items.h"

#include "desktop/controls.h"
#include "desktop/now_playing.h"
#include "shell/tray_menu.h"
#include "shell/units.h"
#include "text/gbk.h"

namespace desktop {

void add_tray_items(shell::Runtime& ui) {
  shell::TrayMenu& menu = ui.tray_menu();
  auto fixed = [](const char* text) { return [text] { return std::string(text); }; };
  menu.add(kTrayPlayerGroup, {[&ui] { return std::string(window_shown(ui) ? "Hide" : "Show"); },
                              [&ui] { window_shown(ui) ? hide_window(ui) : show_window(ui); }});
  menu.add(kTrayPlayerGroup,
           {[&ui] { return std::string(playback(ui) == Playback::playing ? "Pause" : "Play"); },
            [&ui] { play_pause(ui); }});
  menu.add(kTrayPlayerGroup, {fixed("Previous"), [&ui] { previous(ui); }});
  menu.add(kTrayPlayerGroup, {fixed("Next"), [&ui] { next(ui); }});
  menu.add_separator(kTrayQuitGroup);
  menu.add(kTrayQuitGroup, {fixed("Quit"), [&ui] { quit(ui); }});
}

void update_tray_tip(shell::Runtime& ui) {
  const std::string line =
      text::gbk_to_utf8(ui.text(shell::units::kNowPlayingLabel, shell::Prop::caption));
  ui.tray_menu().set_tip(line.empty() ? "Tunewell" : "Tunewell\n" + line);
}

}  // namespace desktop
