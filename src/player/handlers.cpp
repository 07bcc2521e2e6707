/*
 * Fills the runtime's handler table: most routines are wrapped by bind or bind_ui in a lambda that
 * ignores the event arguments and returns an empty result. Each play tick runs the lyric machinery
 * in a fixed order: the play timer reads the position, sleeping lyric timers wake, the karaoke
 * fill starts or stops, and the lyric page follows the core's position. The fill, page and rules
 * objects are held by the lambdas through shared_ptr, so their state outlives this call and
 * carries from tick to tick.
 */
#include "player/handlers.h"

#include <memory>

#include "media/media_player.h"
#include "player/local_list.h"
#include "player/lyric_display.h"
#include "player/lyric_page.h"
#include "player/player_controls.h"
#include "program/handler_ids.h"
#include "program/units.h"

namespace player {

void register_handlers(shell::Runtime& ui, shell::ProgramState& state) {
  using shell::HandlerId;
  // The stored lambda keeps references to ui and state and a copy of the function pointer, which
  // is why both must outlive the bindings.
  auto bind = [&](HandlerId id, void (*routine)(shell::Runtime&, shell::ProgramState&)) {
    ui.bind(id, [&ui, &state, routine](const shell::EventArgs&) -> shell::HandlerResult {
      routine(ui, state);
      return std::nullopt;
    });
  };
  auto bind_ui = [&](HandlerId id, void (*routine)(shell::Runtime&)) {
    ui.bind(id, [&ui, routine](const shell::EventArgs&) -> shell::HandlerResult {
      routine(ui);
      return std::nullopt;
    });
  };

  // Not bound through bind, because scan_folder also needs a folder: the one held in state, not a
  // newly chosen one.
  ui.bind(HandlerId::scan_music_folder, [&ui, &state](const shell::EventArgs&) {
    scan_folder(ui, state, state.music_folder);
    return shell::HandlerResult();
  });
  bind(HandlerId::choose_folder, choose_folder);
  bind(HandlerId::add_song, add_song);
  bind(HandlerId::refresh_list, refresh_list);
  bind(HandlerId::clear_list, clear_list);
  bind(HandlerId::local_list_popup, local_list_popup);
  bind(HandlerId::search_first_part, search_first_part);
  bind(HandlerId::search_second_part, search_second_part);
  bind(HandlerId::remove_local_entry, remove_local_entry);

  bind(HandlerId::play_local_entry, play_local_entry);
  bind(HandlerId::play_button_clicked, play_button_clicked);
  bind(HandlerId::pause_button_clicked, pause_button_clicked);
  bind(HandlerId::play_pause_continue, play_pause_continue);
  bind(HandlerId::next_track, next_track);
  bind(HandlerId::previous_track, previous_track);
  bind(HandlerId::seek_bar_changed, seek);
  bind(HandlerId::volume_bar_changed, apply_volume);
  bind(HandlerId::volume_button, volume_button);
  bind_ui(HandlerId::prepare_playback,
          [](shell::Runtime& ui) { ui.media_player(shell::units::kMediaPlayer).prepare(); });

  // The same fill and page are shared with the fill tick and page seek handlers, so all three see
  // one state.
  auto play_timer = std::make_shared<PlayTimer>();
  auto fill = std::make_shared<LyricFill>();
  auto page = std::make_shared<LyricPage>();
  ui.bind(HandlerId::play_tick, [&ui, &state, play_timer, fill, page](const shell::EventArgs&) {
    play_timer->play_tick(ui, state);
    lyric_position_moved(ui);
    fill->wake(ui, state);
    // When the core has no position, -1 is passed.
    page->follow(ui, state, state.core.position_ms().value_or(-1));
    return shell::HandlerResult();
  });
  ui.bind(HandlerId::lyric_fill_tick, [&ui, &state, fill, page](const shell::EventArgs&) {
    // A negative result means the frame showed no position, so the page is not moved.
    if (const long long ms = fill->frame(ui, state); ms >= 0) page->follow(ui, state, ms);
    return shell::HandlerResult();
  });
  ui.bind(HandlerId::lyric_page_seek, [&ui, &state, page](const shell::EventArgs&) {
    page->seek_to_chosen(ui, state);
    return shell::HandlerResult();
  });

  // The rules keep what they last scanned, for cheap ticks between lines.
  auto rules = std::make_shared<LyricRules>();
  ui.bind(HandlerId::lyric_min_sec_tick, [&ui, &state, rules](const shell::EventArgs&) {
    rules->minute_second_rule(ui, state);
    lyric_timer_ticked(ui, shell::units::kLyricMinSecTimer);
    return shell::HandlerResult();
  });
  ui.bind(HandlerId::lyric_seconds_tick, [&ui, &state, rules](const shell::EventArgs&) {
    rules->seconds_rule(ui, state);
    lyric_timer_ticked(ui, shell::units::kLyricSecondsTimer);
    return shell::HandlerResult();
  });
}

}  // namespace player
