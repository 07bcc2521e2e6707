#include "catalogue/handlers.h"

namespace catalogue {

void register_handlers(shell::Runtime&, shell::ProgramState&) {}

}  // namespace catalogue
