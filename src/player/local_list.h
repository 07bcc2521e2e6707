#pragma once
// The local list: the music folder's .mp3 files in the list box 列表框1, their
// paths in `local_song_paths`, the folder remembered in 列表.ini beside the
// program. The value of every entry is the 1-based position of its path in
// `local_song_paths`. Everything runs on the UI thread; dialogs are modal.
#include <string>
#include <string_view>

#include "program/program_state.h"
#include "shell/runtime.h"

namespace player {

// Appends the .mp3 files of `folder` (any case of the extension, in natural
// name order: "2" before "10") to the list; display text = name with every
// ".mp3" removed (bytes that are no text shown as replacement characters).
// Nothing is cleared first; a missing folder adds nothing.
void scan_folder(shell::Runtime& ui, shell::ProgramState& state, std::string_view folder);

// Asks for a folder, remembers it in 列表.ini and appends its .mp3 files; a
// folder without any shows the warning box. A cancel changes nothing at all.
// `music_folder` stays as it is.
void choose_folder(shell::Runtime& ui, shell::ProgramState& state);

// Empties the list and scans `music_folder` again.
void refresh_list(shell::Runtime& ui, shell::ProgramState& state);

// Closes the medium, moves the seek bar to 0, empties the list, and resets the
// now-playing, time and lyric texts. The player state is left as it is.
void clear_list(shell::Runtime& ui, shell::ProgramState& state);

// Adds one file chosen in the open-file dialog; a cancel adds nothing.
// Display text = file name up to its first ".".
void add_song(shell::Runtime& ui, shell::ProgramState& state);

// Rewrites the two search items' captions from the selected entry's
// "name - singer" text and pops up the local menu.
void local_list_popup(shell::Runtime& ui, shell::ProgramState& state);
// "从列表中删除" and the Delete key: the selected entry leaves the list; its
// file stays on disk, and a track that plays from it plays on.
void remove_local_entry(shell::Runtime& ui, shell::ProgramState& state);

// Puts the first / second "-" piece of the selected entry into the search box
// and searches the catalogue for it (blocks for the request).
void search_first_part(shell::Runtime& ui, shell::ProgramState& state);
void search_second_part(shell::Runtime& ui, shell::ProgramState& state);

}  // namespace player
