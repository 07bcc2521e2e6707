#include "player/handlers.h"

namespace player {

void register_handlers(shell::Runtime&, shell::ProgramState&) {}

}  // namespace player
