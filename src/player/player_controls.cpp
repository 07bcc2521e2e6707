#include "player/player_controls.h"

#include <algorithm>
#include <optional>
#include <string>

#include "catalogue/completion.h"
#include "catalogue/online_play.h"
#include "catalogue/playback.h"
#include "catalogue/status_text.h"
#include "media/media_player.h"
#include "player/local_list.h"
#include "player/lyric_display.h"
#include "player/time_text.h"
#include "program/texts.h"
#include "program/units.h"
#include "text/ascii.h"
#include "text/gbk.h"

namespace player {
namespace {

namespace u = shell::units;
using catalogue::show_pause_button;
namespace texts = shell::texts;
using shell::Prop;

constexpr int kLocalPage = 0;
constexpr int kQueuePage = 1;

media::MediaPlayer& media(shell::Runtime& ui) {
  return ui.media_player(u::kMediaPlayer);
}

int current_page(shell::Runtime& ui) {
  return static_cast<int>(ui.number(u::kPages, Prop::current_index));
}

// The list that play, pause, next and previous act on: that of the track
// asked for last (playing, or still opening), whatever page is on show; with
// nothing asked for yet, the page on show.
int playing_page(shell::Runtime& ui, const shell::ProgramState& state) {
  switch (state.core.chosen_source()) {
    case core::TrackSource::local:
      return kLocalPage;
    case core::TrackSource::queue:
      return kQueuePage;
    default:
      return current_page(ui);
  }
}

int selected_entry(shell::Runtime& ui) {
  return static_cast<int>(ui.number(u::kLocalList, Prop::current_index));
}

int selected_row(shell::Runtime& ui) {
  return static_cast<int>(ui.number(u::kQueueList, Prop::current_index));
}

void set_now_playing(shell::Runtime& ui, std::string_view prefix, std::string_view entry) {
  ui.set_text(u::kNowPlayingLabel, Prop::caption, std::string(prefix) + std::string(entry));
}

void show_play_button(shell::Runtime& ui) {
  ui.set_flag(u::kPauseButton, Prop::visible, false);
  ui.set_flag(u::kPlayButton, Prop::visible, true);
}

// Shows the lyric window, building it again if it was closed.
void show_lyric_window(shell::Runtime& ui) {
  ui.load_window(u::kLyricWindowId, u::kMainWindowId);
}

// Opens the track at 1-based `position` of local_song_paths, then `then`
// starts it. A file opens at once; a web address given on the command line
// opens on a worker, and `then` runs when it has (unless the user asked for
// another track meanwhile).
void open_path(shell::Runtime& ui, shell::ProgramState& state, long long position,
               std::function<void()> then) {
  const std::string& path = state.local_song_paths.at(position);
  if (!text::is_web_url(path)) {
    media(ui).open(path);
    then();
    return;
  }
  const auto ticket = state.core.begin_play(core::TrackSource::local);
  media(ui).open_stream(path,
                        catalogue::while_alive(ui, [&state, ticket, then = std::move(then)](bool) {
                          if (state.core.intents().play.current(ticket)) then();
                        }));
}

long long entry_value(shell::Runtime& ui, int entry) {
  return ui.list_value(u::kLocalList, entry);
}

// Pause or continue the track that plays; `entry` names it in the now-playing text.
void pause_or_continue(shell::Runtime& ui, shell::ProgramState& state, std::string_view entry) {
  if (state.core.playback() == core::Playback::playing) {
    media(ui).pause_or_resume();
    set_now_playing(ui, texts::kPaused, entry);
    state.core.set_playback(core::Playback::paused);
  } else {
    media(ui).play(media(ui).position_ms());
    state.core.set_playback(core::Playback::playing);
    set_now_playing(ui, texts::kNowPlaying, entry);
  }
}

// A track was started and not stopped since: the state button pauses or continues it.
bool is_pause_or_continue(const shell::ProgramState& state) {
  return state.core.playback() != core::Playback::stopped;
}

void play_pause_continue_local(shell::Runtime& ui, shell::ProgramState& state) {
  show_lyric_window(ui);
  int selected = selected_entry(ui);
  if (selected < 0) {
    if (state.local_song_paths.empty()) {
      choose_folder(ui, state);
      return;
    }
    ui.set_number(u::kLocalList, Prop::current_index, 0);
    open_path(ui, state, 1, [&ui, &state] { start_local_playback(ui, state); });
    return;
  }
  if (is_pause_or_continue(state)) {
    pause_or_continue(ui, state, ui.list_text(u::kLocalList, selected));
    return;
  }
  ui.set_number(u::kLocalList, Prop::current_index, selected);
  open_path(ui, state, entry_value(ui, selected),
            [&ui, &state] { start_local_playback(ui, state); });
}

void play_pause_continue_queue(shell::Runtime& ui, shell::ProgramState& state) {
  int selected = selected_row(ui);
  if (selected < 0) {
    ui.set_number(u::kQueueList, Prop::current_index, 0);
    catalogue::play_queue_row(ui, state);
    show_pause_button(ui);
    return;
  }
  if (is_pause_or_continue(state)) {
    const core::QueuedTrack* track = state.core.queued(selected);
    pause_or_continue(ui, state, track ? text::utf8_to_gbk(track->title) : std::string());
    return;
  }
  catalogue::play_queue_row(ui, state);
  show_pause_button(ui);
}

}  // namespace

void start_local_playback(shell::Runtime& ui, shell::ProgramState& state) {
  const int selected = selected_entry(ui);
  const std::string entry = selected < 0 ? std::string() : ui.list_text(u::kLocalList, selected);
  catalogue::begin_local_play(state);
  catalogue::begin_track(ui);
  // A local file brings no picture: the last online track's cover goes.
  ui.set_bytes(u::kSingerPicture, Prop::picture, "");
  load_local_lyrics(ui, state);
  choose_lyric_timer(ui, state);
  catalogue::finish_track(ui, state, core::TrackSource::local, entry, std::nullopt);
  // Nothing opened: say so (the play tick moves on to the next entry).
  if (media(ui).position_ms() < 0)
    catalogue::show_status(ui, state, catalogue::cannot_play_text(entry));
}

void play_pause_continue(shell::Runtime& ui, shell::ProgramState& state) {
  switch (playing_page(ui, state)) {
    case kLocalPage:
      play_pause_continue_local(ui, state);
      break;
    case kQueuePage:
      play_pause_continue_queue(ui, state);
      break;
    default:
      break;
  }
}

void play_button_clicked(shell::Runtime& ui, shell::ProgramState& state) {
  play_pause_continue(ui, state);
  show_pause_button(ui);
}

void pause_button_clicked(shell::Runtime& ui, shell::ProgramState& state) {
  play_pause_continue(ui, state);
  show_play_button(ui);
}

void play_local_entry(shell::Runtime& ui, shell::ProgramState& state) {
  int selected = selected_entry(ui);
  if (selected < 0 || state.local_song_paths.empty()) return;
  open_path(ui, state, entry_value(ui, selected),
            [&ui, &state] { start_local_playback(ui, state); });
  show_pause_button(ui);
}

namespace {

// The local list's path to open for row `target`, reached from `selected` by
// `step`. In the list's own order the neighbour of the entry's own path
// plays (the same while the list is in adding order, and what the program
// has always played); other orders play the row's own path.
long long local_path_for(shell::Runtime& ui, const shell::ProgramState& state, int selected,
                         int target, core::Step step) {
  const int count = ui.list_count(u::kLocalList);
  if (!state.core.shuffle()) {
    if (step != core::Step::previous && selected >= 0 && target == selected + 1)
      return entry_value(ui, selected) + 1;
    if (step != core::Step::previous && target == 0 && selected != 0) return 1;
    if (step == core::Step::previous && selected > 0 && target == selected - 1)
      return entry_value(ui, selected) - 1;
    if (step == core::Step::previous && target == count - 1 && selected <= 0)
      return static_cast<long long>(state.local_song_paths.size());
  }
  return entry_value(ui, target);
}

// Moves to the track the modes choose after the current one of the playing
// list; at the end of a list that does not repeat, playing stops.
void step_track(shell::Runtime& ui, shell::ProgramState& state, core::Step step) {
  const int page = playing_page(ui, state);
  if (page == kQueuePage) {
    const int rows = static_cast<int>(state.core.queue().size());
    const std::optional<int> target = state.core.row_after(selected_row(ui), rows, step);
    if (!target) {
      if (rows > 0) stop_playback(ui, state);
      return;
    }
    ui.set_number(u::kQueueList, Prop::current_index, *target);
    catalogue::play_queue_row(ui, state);
  } else if (page == kLocalPage) {
    if (state.local_song_paths.empty()) return;
    const int selected = selected_entry(ui);
    const std::optional<int> target =
        state.core.row_after(selected, ui.list_count(u::kLocalList), step);
    if (!target) {
      stop_playback(ui, state);
      return;
    }
    const long long position = local_path_for(ui, state, selected, *target, step);
    ui.set_number(u::kLocalList, Prop::current_index, *target);
    open_path(ui, state, position, [&ui, &state] { start_local_playback(ui, state); });
  } else {
    return;
  }
  show_pause_button(ui);
}

}  // namespace

void next_track(shell::Runtime& ui, shell::ProgramState& state) {
  step_track(ui, state, core::Step::next);
}

void previous_track(shell::Runtime& ui, shell::ProgramState& state) {
  step_track(ui, state, core::Step::previous);
}

void track_ended(shell::Runtime& ui, shell::ProgramState& state) {
  step_track(ui, state, core::Step::ended);
}

void stop_playback(shell::Runtime& ui, shell::ProgramState& state) {
  if (media(ui).position_ms() < 0) return;
  // The track stays open at its start, so metadata stays and play starts it again.
  if (state.core.playback() == core::Playback::playing) media(ui).pause_or_resume();
  media(ui).seek(0);
  state.core.set_position(0);
  state.core.set_playback(core::Playback::stopped);
  ui.set_number(u::kProgressBar, Prop::position, 0);
  lyric_position_moved(ui);
  show_play_button(ui);
  // The line no longer says it plays.
  const std::string line = ui.text(u::kNowPlayingLabel, Prop::caption);
  if (line.rfind(texts::kNowPlaying, 0) == 0)
    set_now_playing(ui, texts::kPaused, std::string_view(line).substr(texts::kNowPlaying.size()));
}

void PlayTimer::play_tick(shell::Runtime& ui, shell::ProgramState& state) {
  // While a track's link or stream is on its way nothing is open yet: a tick
  // would take the empty player for an ended track and move on, superseding
  // the user's pick.
  if (media(ui).opening() || state.core.intents().play.pending()) return;
  long long position_ms = media(ui).position_ms();  // -1 while nothing is open
  long long seconds = position_ms / 1000;           // truncated: -1 gives 0
  long long length = media(ui).length_seconds();
  // An MP3 without a length header learns its length only once it has played
  // a little, so its bars start with a maximum of 0 like an entry that cannot
  // play. Such a track gets its bars' range as soon as the length is known,
  // and a few ticks to learn it before it counts as ended.
  bool open = position_ms >= 0;
  bool range_unknown = ui.number(u::kProgressBar, Prop::maximum) == 0;
  if (open && length > 0 && range_unknown) {
    ui.set_number(u::kSeekBar, Prop::maximum, length);
    ui.set_number(u::kProgressBar, Prop::maximum, length);
  }
  if (media(ui).file() != waiting_file_) {
    waiting_file_ = media(ui).file();
    ticks_without_length_ = 0;
  }
  bool waiting =
      open && length == 0 && range_unknown && ++ticks_without_length_ < kTicksToLearnTheLength;
  if (!waiting) ticks_without_length_ = 0;

  ui.set_text(u::kTimeLabel, Prop::caption, position_text(seconds) + "/" + length_text(length));
  state.core.set_position(position_ms);
  ui.set_number(u::kProgressBar, Prop::position, seconds);
  if (!waiting &&
      ui.number(u::kProgressBar, Prop::position) == ui.number(u::kProgressBar, Prop::maximum))
    track_ended(ui, state);
}

void seek(shell::Runtime& ui, shell::ProgramState& state) {
  const long long ms = ui.number(u::kSeekBar, Prop::position) * 1000;
  media(ui).play(ms);
  // The lyric follows the new place now, not at the next tick of the clock.
  if (media(ui).position_ms() >= 0) {
    state.core.set_position(ms);
    lyric_position_moved(ui);
  }
}

long long track_length_ms(shell::Runtime& ui) {
  const long long known = media(ui).length_ms();
  return known > 0 ? known : ui.number(u::kProgressBar, Prop::maximum) * 1000;
}

void seek_ms(shell::Runtime& ui, shell::ProgramState& state, long long ms) {
  ms = std::clamp(ms, 0LL, std::max(0LL, track_length_ms(ui)));
  if (state.core.playback() == core::Playback::stopped) return;
  if (!media(ui).seek(ms)) return;
  state.core.set_position(ms);
  ui.set_number(u::kProgressBar, Prop::position, ms / 1000);
  lyric_position_moved(ui);
}

double stream_level(int percent) {
  // Loudness follows the cube of the level, as the sound server's own sliders
  // do: equal steps of the slider sound like equal steps.
  const double fraction = percent / 100.0;
  return fraction * fraction * fraction;
}

void apply_volume(shell::Runtime& ui, shell::ProgramState& state) {
  state.core.set_volume(static_cast<int>(ui.number(u::kVolumeBar, Prop::position)));
  media(ui).set_volume(stream_level(state.core.volume()));
  ui.set_flag(u::kVolumeButton, Prop::pressed, state.core.volume() == 0);
}

void volume_button(shell::Runtime& ui, shell::ProgramState& state) {
  ui.set_number(u::kVolumeBar, Prop::position,
                ui.flag(u::kVolumeButton, Prop::pressed) ? 0 : state.core.unmuted_volume());
}

}  // namespace player
