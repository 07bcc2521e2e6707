/*
 * Carries out the desktop's controls by calling the player's own commands, after reading what
 * plays from the media player and the core. Play, pause and volume are worked out from the
 * widgets' own state: the pause button's visibility, the shown page, and the volume bar's range.
 * Files and URLs reach the local list only when their UTF-8 name survives a round trip through the
 * code page. open_uri opens a stream under a play ticket, and lists and starts it only if that
 * ticket is still the latest when the stream answers.
 */
#include "desktop/controls.h"

#include <unistd.h>

#include <QUrl>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "catalogue/completion.h"
#include "catalogue/local_tracks.h"
#include "catalogue/playback.h"
#include "catalogue/status_text.h"
#include "desktop/main_window.h"
#include "media/media_player.h"
#include "player/player_controls.h"
#include "program/texts.h"
#include "program/units.h"
#include "shell/events.h"
#include "text/ascii.h"
#include "text/gbk.h"

namespace desktop {
namespace {

namespace u = shell::units;
using shell::Prop;

// The pages widget's index that shows the play queue; any other page counts as the local list.
constexpr int kQueuePage = 1;
// One step is a twentieth of the bar's range, so step_volume(ui, 1) adds 0.05.
constexpr int kVolumeSteps = 20;

media::MediaPlayer& media(shell::Runtime& ui) {
  return ui.media_player(u::kMediaPlayer);
}

// A desktop's file name (path or file:// URL) as a path, "" for anything else.
std::string local_path_of(const std::string& file) {
  // A "file:" URL becomes its local path through QUrl; any other scheme gives "" so callers skip
  // it; anything else is taken as a path unchanged.
  if (file.rfind("file:", 0) == 0)
    return QUrl(QString::fromStdString(file)).toLocalFile().toStdString();
  if (file.find("://") != std::string::npos) return {};
  return file;
}

std::string file_name_of(const std::string& path) {
  // "/music/a.mp3" gives "a.mp3"; a name without a slash is returned whole.
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

Playback playback(shell::Runtime& ui, const shell::ProgramState& state) {
  media::MediaPlayer& m = media(ui);
  // No file open, or a negative position, reads as stopped whatever the core says; otherwise the
  // core tells playing from paused.
  if (m.file().empty() || m.position_ms() < 0) return Playback::stopped;
  return state.core.playback();
}

bool has_tracks(shell::Runtime& ui, const shell::ProgramState& state) {
  // Which list counts depends on the page shown now, as in the player bar.
  if (ui.number(u::kPages, Prop::current_index) == kQueuePage) return !state.core.queue().empty();
  return ui.list_count(u::kLocalList) > 0;
}

void play_pause(shell::Runtime& ui, shell::ProgramState& state) {
  // The visible button is the one a click would hit, so this does exactly what that click does.
  if (ui.flag(u::kPauseButton, Prop::visible))
    player::pause_button_clicked(ui, state);
  else
    player::play_button_clicked(ui, state);
}

void play(shell::Runtime& ui, shell::ProgramState& state) {
  const Playback now = playback(ui, state);
  // Acts only when not already playing, and only if there is something: a paused track to resume
  // or rows in the current list.
  if (now != Playback::playing && (has_tracks(ui, state) || now == Playback::paused))
    play_pause(ui, state);
}

void pause(shell::Runtime& ui, shell::ProgramState& state) {
  if (playback(ui, state) == Playback::playing) play_pause(ui, state);
}

void stop(shell::Runtime& ui, shell::ProgramState& state) {
  player::stop_playback(ui, state);
}

void next(shell::Runtime& ui, shell::ProgramState& state) {
  player::next_track(ui, state);
}

void previous(shell::Runtime& ui, shell::ProgramState& state) {
  player::previous_track(ui, state);
}

long long position_ms(shell::Runtime& ui, const shell::ProgramState& state) {
  return position_ms(ui, playback(ui, state));
}

long long position_ms(shell::Runtime& ui, Playback now) {
  // A negative position from the player reads as 0.
  if (now == Playback::stopped) return 0;
  return std::max(0LL, media(ui).position_ms());
}

long long length_seconds(shell::Runtime& ui) {
  return ui.number(u::kProgressBar, Prop::maximum);
}

void seek_to(shell::Runtime& ui, long long seconds) {
  // With a maximum of 240, a request for 300 becomes 240; a negative maximum is treated as 0.
  seconds = std::clamp(seconds, 0LL, std::max(0LL, ui.number(u::kSeekBar, Prop::maximum)));
  // The bar raises its change only when it moves; the same place seeks too.
  if (ui.number(u::kSeekBar, Prop::position) == seconds)
    ui.raise(u::kSeekBar, shell::kBarPositionChanged);
  else
    ui.set_number(u::kSeekBar, Prop::position, seconds);
}

void seek_to_ms(shell::Runtime& ui, shell::ProgramState& state, long long ms) {
  player::seek_ms(ui, state, ms);
}

void step_repeat(shell::ProgramState& state) {
  // Steps through the cycle none → list → track → none.
  switch (state.core.repeat()) {
    case core::Repeat::none:
      state.core.set_repeat(core::Repeat::list);
      break;
    case core::Repeat::list:
      state.core.set_repeat(core::Repeat::track);
      break;
    case core::Repeat::track:
      state.core.set_repeat(core::Repeat::none);
      break;
  }
}

void toggle_shuffle(shell::ProgramState& state) {
  state.core.set_shuffle(!state.core.shuffle());
}

double volume(shell::Runtime& ui) {
  const long long low = ui.number(u::kVolumeBar, Prop::minimum);
  const long long high = ui.number(u::kVolumeBar, Prop::maximum);
  // An empty or inverted range reads as 0 instead of dividing by zero.
  if (high <= low) return 0.0;
  return static_cast<double>(ui.number(u::kVolumeBar, Prop::position) - low) /
         static_cast<double>(high - low);
}

void set_volume(shell::Runtime& ui, double fraction) {
  // NaN and infinity are ignored; otherwise, with a range of 0..100, 0.456 is rounded to position
  // 46.
  if (!std::isfinite(fraction)) return;
  fraction = std::clamp(fraction, 0.0, 1.0);
  const long long low = ui.number(u::kVolumeBar, Prop::minimum);
  const long long high = ui.number(u::kVolumeBar, Prop::maximum);
  ui.set_number(u::kVolumeBar, Prop::position,
                low + std::llround(fraction * static_cast<double>(high - low)));
}

void step_volume(shell::Runtime& ui, int steps) {
  // At 0.5, one step down asks for 0.45; set_volume clamps a request past either end.
  set_volume(ui, volume(ui) + static_cast<double>(steps) / kVolumeSteps);
}

bool window_shown(shell::Runtime& ui) {
  return ui.flag(u::kMainWindow, Prop::visible) && !ui.flag(u::kMainWindow, Prop::minimized);
}

void show_window(shell::Runtime& ui) {
  if (!ui.window_exists(u::kMainWindowId)) return;
  ui.set_flag(u::kMainWindow, Prop::visible, true);
  if (ui.flag(u::kMainWindow, Prop::minimized)) ui.set_flag(u::kMainWindow, Prop::minimized, false);
  // Raising and activating brings the window in front of others, not only unhidden.
  if (QWidget* w = main_window_widget()) {
    w->raise();
    w->activateWindow();
  }
}

void hide_window(shell::Runtime& ui) {
  // Hiding and quitting run the labels' own click handlers, so the same steps run as for a click.
  ui.raise(u::kMinimiseLabel, shell::kLeftDown);
}

void quit(shell::Runtime& ui) {
  ui.raise(u::kCloseLabel, shell::kLeftDown);
}

bool playable_file(const std::string& file) {
  const std::string path = local_path_of(file);
  std::error_code ec;
  // The error_code keeps the filesystem call from throwing; a non-file URL gives an empty path and
  // fails here.
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
  if (::access(path.c_str(), R_OK) != 0) return false;
  const std::string name = file_name_of(path);
  const std::size_t dot = name.rfind('.');
  // A name without a dot has no suffix and is refused; the suffix is compared in lower case, so
  // "SONG.MP3" passes.
  if (dot == std::string::npos) return false;
  const std::string suffix = text::ascii_lowercase(name.substr(dot + 1));
  // The kinds of audio file the desktop entry offers the player.
  for (const char* kind : {"mp3", "flac", "ogg", "oga", "opus", "m4a", "wav"})
    if (suffix == kind) return true;
  return false;
}

namespace {

// Lists `gbk` (once) in the local list; its index.
int listed_entry(shell::Runtime& ui, shell::ProgramState& state, const std::string& gbk,
                 const std::string& name) {
  // An entry already listed under the same code-page name keeps its row; a new one goes at the
  // end, so its index is the count before adding.
  int index = catalogue::local_entry_of(ui, state, gbk);
  if (index < 0) {
    index = ui.list_count(u::kLocalList);
    catalogue::add_local_track(ui, state, gbk,
                               catalogue::local_track_display(text::utf8_to_gbk(name)));
  }
  return index;
}

}  // namespace

bool open_files(shell::Runtime& ui, shell::ProgramState& state,
                const std::vector<std::string>& files) {
  int first = -1;
  for (const std::string& file : files) {
    std::string name;
    std::string utf8;
    if (text::is_web_url(file)) {
      utf8 = file;
      name = file_name_of(QUrl(QString::fromStdString(file)).path().toStdString());
    } else {
      utf8 = local_path_of(file);
      std::error_code ec;
      if (utf8.empty() || !std::filesystem::is_regular_file(utf8, ec)) continue;
      name = file_name_of(utf8);
    }
    const std::string gbk = text::utf8_to_gbk(utf8);
    // A name the code page cannot hold would open some other file, or none.
    if (text::gbk_to_utf8(gbk) != utf8) continue;
    // A file the list holds already is chosen there, not listed twice.
    const int index = listed_entry(ui, state, gbk, name);
    // Only the first accepted file is played; the rest are only listed.
    if (first < 0) first = index;
  }
  if (first < 0) return false;
  // Shows the local page, selects the first entry and plays it as a choice in the list would.
  ui.set_number(u::kPages, Prop::current_index, 0);
  ui.set_number(u::kLocalList, Prop::current_index, first);
  player::play_local_entry(ui, state);
  return true;
}

void open_uri(shell::Runtime& ui, shell::ProgramState& state, const std::string& uri,
              std::function<void(bool)> done) {
  // Local URIs must also pass playable_file (kind and readability), which open_files alone does
  // not check.
  if (!text::is_web_url(uri)) {
    done(playable_file(uri) && open_files(ui, state, {uri}));
    return;
  }
  const std::string gbk = text::utf8_to_gbk(uri);
  if (text::gbk_to_utf8(gbk) != uri) {
    done(false);
    return;
  }
  // The ticket supersedes earlier play requests; the completion compares it before touching
  // anything.
  const auto ticket = state.core.begin_play(core::TrackSource::local);
  media(ui).open_stream(uri, catalogue::while_alive(ui, [&ui, &state, uri, gbk, ticket,
                                                         done = std::move(done)](bool opened) {
                          // When superseded, nothing is listed or played, and `done` only hears
                          // whether the stream opened.
                          if (!state.core.intents().play.current(ticket)) {
                            // The user asked for another track meanwhile; this one was playable.
                            done(opened);
                            return;
                          }
                          // Finishing the latest ticket clears the pending play, so a failed
                          // stream leaves playback stopped with a status message.
                          if (!opened) {
                            state.core.intents().play.finish(ticket);
                            state.core.set_playback(core::Playback::stopped);
                            catalogue::show_status(ui, state, catalogue::cannot_play_text(gbk));
                            done(false);
                            return;
                          }
                          // Only a stream that opened and is still the latest request joins the
                          // list, is selected and starts.
                          const int index = listed_entry(
                              ui, state, gbk,
                              file_name_of(QUrl(QString::fromStdString(uri)).path().toStdString()));
                          ui.set_number(u::kPages, Prop::current_index, 0);
                          ui.set_number(u::kLocalList, Prop::current_index, index);
                          player::start_local_playback(ui, state);
                          catalogue::show_pause_button(ui);
                          done(true);
                        }));
}

}  // namespace desktop
