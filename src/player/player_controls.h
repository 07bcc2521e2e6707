#pragma once
// The player bar: play, pause and continue, next and previous with wrap-around,
// the once-a-second progress tick with the end-of-track advance, seeking and the
// volume. The current track is the selected entry of the playing track's list
// (page 0 of 高级选择夹1 the local list, page 1 the play queue); what plays,
// and whether it is paused, is the core's. All calls run on the window thread
// and return at once; an online track's link and stream open in the background.
#include <string>

#include "program/program_state.h"
#include "shell/runtime.h"

namespace player {

// Starts the medium just opened for the selected local entry: lyric, timers,
// bar maxima, now-playing text, state "暂停". The picture buttons are the
// caller's business.
void start_local_playback(shell::Runtime& ui, shell::ProgramState& state);

// Play / pause / continue of the playing track's list (with nothing started,
// the current page's), by the player state.
void play_pause_continue(shell::Runtime& ui, shell::ProgramState& state);

// The two picture buttons: play_pause_continue, then the buttons swap.
void play_button_clicked(shell::Runtime& ui, shell::ProgramState& state);
void pause_button_clicked(shell::Runtime& ui, shell::ProgramState& state);

// Double-click in the local list: plays the selected entry.
void play_local_entry(shell::Runtime& ui, shell::ProgramState& state);

// The next / previous entry of the playing track's list (with nothing
// started, the current page's) in the core's repeat and shuffle modes
// (wrapping around unless the user chose no repeat); nothing on an empty list.
void next_track(shell::Runtime& ui, shell::ProgramState& state);
void previous_track(shell::Runtime& ui, shell::ProgramState& state);
// The track played to its end: the next one as the modes say (the same one
// when one track repeats); stops after the last without repeat.
void track_ended(shell::Runtime& ui, shell::ProgramState& state);
// Stops: the track stays open, held at its start; play starts it again.
void stop_playback(shell::Runtime& ui, shell::ProgramState& state);
// The playing track's length in milliseconds: the stream's own where it knows
// it, else the bars' whole seconds; 0 with nothing open.
long long track_length_ms(shell::Runtime& ui);
// Moves to `ms` (clamped to the track) with millisecond precision, as a seek
// bar drag would; the lyric follows at once.
void seek_ms(shell::Runtime& ui, shell::ProgramState& state, long long ms);

// The play timer 时钟1. Once a second: the time texts, the hidden position
// captions and the progress bar; at the bar's maximum the next track starts.
// An entry that cannot play is skipped at the first tick; a track that plays
// but does not know its length yet gets a few ticks to learn it. Ticks while a
// stream's open waits do nothing.
class PlayTimer {
 public:
  static constexpr int kTicksToLearnTheLength = 3;
  void play_tick(shell::Runtime& ui, shell::ProgramState& state);

 private:
  std::string waiting_file_;  // the medium the ticks below were counted for
  int ticks_without_length_ = 0;
};

// Position change of the seek bar: plays from there (seconds), state
// unchanged; the lyric line in force there shows at once.
void seek(shell::Runtime& ui, shell::ProgramState& state);

// Position change of the volume slider (0..100 %): the player's own stream
// volume, never the output device's; the mute button pressed exactly at 0.
void apply_volume(shell::Runtime& ui, shell::ProgramState& state);

// Click of the mute button (its pressed state already flipped): pressed moves
// the slider to 0, released back to the level it had before.
void volume_button(shell::Runtime& ui, shell::ProgramState& state);

}  // namespace player
