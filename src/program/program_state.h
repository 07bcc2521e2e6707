#pragma once
// The program-wide state: created at start-up, freed at exit. Passed to the
// handler layers that use it; nothing else is global.
#include <string>

#include "core/core.h"
#include "shell/text_list.h"

namespace shell {

class LyricControls;

// How the desktop lyric shows, as the lyric controls set it.
struct LyricLook {
  bool karaoke = true;      // the current line fills as it is sung
  bool translation = true;  // a line's translation shows under it
  long long offset_ms = 0;  // the playing track's own shift: positive shows lines sooner
  std::string offset_name;  // the track the shift was read for
  std::string offset_key;   // and its key in the settings file
};

struct ProgramState {
  TextList local_song_paths;  // full path of every local entry, in the order of adding
  TextList lyric_pieces;      // lyric text of the playing track, split at "["
  std::string play_link;      // the play link most recently resolved
  std::string music_folder;   // the music folder remembered in 列表.ini
  core::Core core;            // what plays, the intents, the search session
  LyricLook lyric_look;
  // The desktop lyric's controls (the tray's and the preferences' way to its
  // look); set at start-up, outlives every window.
  LyricControls* lyric_controls = nullptr;
};

}  // namespace shell
