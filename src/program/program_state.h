#pragma once
// The program-wide state: created at start-up, freed at exit. Passed to the
// handler layers that use it; nothing else is global.
#include <string>

#include "core/core.h"
#include "shell/text_list.h"

namespace shell {

struct ProgramState {
  TextList local_song_paths;  // full path of every local entry, in the order of adding
  TextList lyric_pieces;      // lyric text of the playing track, split at "["
  std::string play_link;      // the play link most recently resolved
  std::string music_folder;   // the music folder remembered in 列表.ini
  core::Core core;            // what plays, the intents, the search session
};

}  // namespace shell
