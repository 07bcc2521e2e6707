#pragma once
// The local list's entries: a file's path in `local_song_paths` and its
// display text in the list box, whose item value is the path's 1-based place.
#include <string>
#include <string_view>
#include <vector>

#include "program/program_state.h"
#include "shell/runtime.h"

namespace catalogue {

// Appends `path` to `state.local_song_paths` and `display` to the list box.
void add_local_track(shell::Runtime& ui, shell::ProgramState& state, std::string path,
                     std::string_view display);

// The same for many files at once (a folder's), `displays` matching `paths`.
void add_local_tracks(shell::Runtime& ui, shell::ProgramState& state,
                      std::vector<std::string> paths, const std::vector<std::string>& displays);

// True when `path` names a file the list already holds.
bool has_local_track(const shell::ProgramState& state, std::string_view path);
// The list's entry for `path` (0-based), or -1 when the list holds none.
int local_entry_of(const shell::Runtime& ui, const shell::ProgramState& state,
                   std::string_view path);

// A file name as the list shows it: with every ".mp3" removed.
std::string local_track_display(std::string_view name);

}  // namespace catalogue
