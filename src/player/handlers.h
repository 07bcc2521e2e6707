#pragma once
// Binds the player's handler routines (local list, player controls, lyric
// display) to their handler ids, including the start-up scan of the music folder.
#include "program/program_state.h"
#include "shell/runtime.h"

namespace player {

// `ui` and `state` must outlive the bindings (they live until exit).
void register_handlers(shell::Runtime& ui, shell::ProgramState& state);

}  // namespace player
