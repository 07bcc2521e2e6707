#pragma once
// Starting a track that was just opened in the media player, for the local
// list and online play alike, and the picture button that shows it plays.
#include <optional>
#include <string_view>

#include "program/program_state.h"
#include "shell/runtime.h"

namespace catalogue {

// The first half of starting the opened medium, in this order: the lyric line
// is cleared, the seek bar rewound, the sound started. Its lyric (and, online,
// its picture) is loaded next; the lyric and picture requests follow the sound,
// never the other way round.
void begin_track(shell::Runtime& ui);

// The second half, once the lyric is there. A local track (`lyric_tick_ms`
// absent: its lyric step picks the lyric timer) sets the play timer before the
// bars' range; an online track sets the bars' range first, then the play timer
// and its lyric timer. Last the now-playing text shows `entry` and the core
// hears that the track from `source` (on `album`, when known) plays. The
// picture buttons are the caller's.
void finish_track(shell::Runtime& ui, shell::ProgramState& state, core::TrackSource source,
                  std::string_view entry, std::optional<long long> lyric_tick_ms,
                  std::string_view album = {});

// Starts a new play intent for a local track: an online track still waiting
// for its link or lyric will not play or show (intents.h).
void begin_local_play(shell::ProgramState& state);

// The player was stopped (its medium closed): an online track still waiting
// for its link, stream or lyric will not play or show, nor will the queue
// move on to the next one.
void drop_pending_play(shell::ProgramState& state);

// Hides the play picture button and shows the pause picture button.
void show_pause_button(shell::Runtime& ui);

}  // namespace catalogue
