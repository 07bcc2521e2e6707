#pragma once
// Track resolution and online play.
#include <string>
#include <string_view>

#include "shell/program_state.h"
#include "shell/runtime.h"

namespace catalogue {

// The play link of track `rid` from the catalogue service, also kept in
// `state.play_link`; "" on any failure. Blocks for the request.
std::string resolve_play_link(shell::Runtime& ui, shell::ProgramState& state, std::string_view rid);

// The common tail of playing an opened online track whose row is selected in
// `source` (the play queue or a tab list): play, lyric, picture, bars, timers,
// now-playing text, state "暂停".
void start_online_playback(shell::Runtime& ui, shell::ProgramState& state, shell::UnitRef source);

}  // namespace catalogue
