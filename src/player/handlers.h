#pragma once
// Binds the player's handler routines (local list, player controls, lyric display).
#include "shell/program_state.h"
#include "shell/runtime.h"

namespace player {

void register_handlers(shell::Runtime& ui, shell::ProgramState& state);

}  // namespace player
