#pragma once
// Binds the catalogue's handler routines (search, charts, queue, download).
#include "program/program_state.h"
#include "shell/runtime.h"

namespace catalogue {

void register_handlers(shell::Runtime& ui, shell::ProgramState& state);

}  // namespace catalogue
