#pragma once
// What the desktop's controls (media keys and widgets, the tray menu, the
// keyboard, a second launch) do. Each runs the player's own command, as the
// player bar's controls do, and reads what plays from the core, so the window
// and the desktop always agree.
#include <functional>
#include <string>
#include <vector>

#include "program/program_state.h"
#include "shell/runtime.h"

namespace desktop {

using Playback = core::Playback;

// What the sound does now: nothing open, playing, or paused.
Playback playback(shell::Runtime& ui, const shell::ProgramState& state);
// Whether the current page's list (local list or play queue) has anything to play.
bool has_tracks(shell::Runtime& ui, const shell::ProgramState& state);

// What the player bar's play / pause button does now: pause what plays, else play.
void play_pause(shell::Runtime& ui, shell::ProgramState& state);
// Play / pause only when that changes something.
void play(shell::Runtime& ui, shell::ProgramState& state);
void pause(shell::Runtime& ui, shell::ProgramState& state);
// Stops: held at the track's start; play starts the track again.
void stop(shell::Runtime& ui, shell::ProgramState& state);
void next(shell::Runtime& ui, shell::ProgramState& state);
void previous(shell::Runtime& ui, shell::ProgramState& state);

// Position of the playing track in milliseconds (0 when nothing is open) and
// its length in whole seconds.
long long position_ms(shell::Runtime& ui, const shell::ProgramState& state);
// The same with the playback state already read (each read asks the pipeline).
long long position_ms(shell::Runtime& ui, Playback now);
long long length_seconds(shell::Runtime& ui);
// Moves the seek bar to `seconds` (clamped to the track), as a drag would.
void seek_to(shell::Runtime& ui, long long seconds);
// Moves the playing track to `ms` (clamped to it), to the millisecond.
void seek_to_ms(shell::Runtime& ui, shell::ProgramState& state, long long ms);

// The repeat mode stepped on (none → list → track → none), and shuffle
// turned over; both remembered in the session.
void step_repeat(shell::ProgramState& state);
void toggle_shuffle(shell::ProgramState& state);

// The volume slider as 0..1, and moving it.
double volume(shell::Runtime& ui);
void set_volume(shell::Runtime& ui, double fraction);
// Moves the slider by `steps` twentieths of its range.
void step_volume(shell::Runtime& ui, int steps);

// The main window: shown and raised to the front, hidden into the tray, and
// closing the program as its close label does.
bool window_shown(shell::Runtime& ui);
void show_window(shell::Runtime& ui);
void hide_window(shell::Runtime& ui);
void quit(shell::Runtime& ui);

// Whether `file` (a UTF-8 path or file:// URL) names a readable file of a
// kind the player plays.
bool playable_file(const std::string& file);

// Adds files (UTF-8 paths, file:// or http(s) URLs) to the local list and
// plays the first one added. Paths that are no readable file, or cannot be
// named in the program's code page, are left out. False when none was added.
bool open_files(shell::Runtime& ui, shell::ProgramState& state,
                const std::vector<std::string>& files);

// Plays `uri` as MPRIS OpenUri asks: a playable local file (path or file://
// URL) as open_files does; an http(s) stream is opened first and joins the
// local list only once it plays. `done` hears whether it plays; what cannot
// be played is added nowhere (a stream's failure is told in the status line).
void open_uri(shell::Runtime& ui, shell::ProgramState& state, const std::string& uri,
              std::function<void(bool)> done);

}  // namespace desktop
