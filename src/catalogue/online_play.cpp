#include "catalogue/online_play.h"

namespace catalogue {

std::string resolve_play_link(shell::Runtime&, shell::ProgramState&, std::string_view) {
  return {};
}

void start_online_playback(shell::Runtime&, shell::ProgramState&, shell::UnitRef) {}

}  // namespace catalogue
