#include "desktop/session.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <type_traits>

#include "catalogue/completion.h"
#include "catalogue/local_tracks.h"
#include "catalogue/lyric.h"
#include "catalogue/online_play.h"
#include "catalogue/playback.h"
#include "catalogue/tab_lists.h"
#include "desktop/controls.h"
#include "media/media_player.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "player/lyric_display.h"
#include "program/texts.h"
#include "program/units.h"
#include "text/ascii.h"
#include "text/gbk.h"

namespace desktop {
namespace {

namespace u = shell::units;
using shell::Prop;

constexpr int kLocalPage = 0;
constexpr int kQueuePage = 1;
constexpr int kQueueColumns = 6;
constexpr long long kPlayTickMs = 1000;
constexpr long long kLyricTickMs = 200;

std::string joined(const std::vector<std::string>& cells) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) line += (i ? "\t" : "") + cells[i];
  return line;
}

std::vector<std::string> split_cells(const std::string& line) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    cells.push_back(line.substr(start, tab - start));
  cells.push_back(line.substr(start));
  return cells;
}

// The local entry of `path` (GBK), added when the file is there but not in
// the list; -1 when it cannot be had.
int listed_or_added(shell::Runtime& ui, shell::ProgramState& state, const std::string& path) {
  if (const int listed = catalogue::local_entry_of(ui, state, path); listed >= 0) return listed;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(text::gbk_to_utf8(path), ec)) return -1;
  const std::size_t slash = path.find_last_of('/');
  const int index = ui.list_count(u::kLocalList);
  catalogue::add_local_track(ui, state, path,
                             catalogue::local_track_display(path.substr(slash + 1)));
  return index;
}

// The opened medium, played to `position_ms` and paused there at once, with
// the bars, timers, texts and buttons of a paused track.
bool wait_paused(shell::Runtime& ui, shell::ProgramState& state, core::TrackSource source,
                 std::string_view entry, long long position_ms) {
  media::MediaPlayer& media = ui.media_player(u::kMediaPlayer);
  if (!media.play(std::max(0LL, position_ms))) return false;
  media.pause_or_resume();
  const long long length = media.length_seconds();
  ui.set_number(u::kSeekBar, Prop::maximum, length);
  ui.set_number(u::kProgressBar, Prop::maximum, length);
  ui.set_number(u::kProgressBar, Prop::position, position_ms / 1000);
  ui.set_number(u::kPlayTimer, Prop::interval, kPlayTickMs);
  ui.set_text(u::kNowPlayingLabel, Prop::caption,
              std::string(shell::texts::kPaused) + std::string(entry));
  state.core.start_paused(source, text::gbk_to_utf8(entry), text::gbk_to_utf8(media.file()));
  ui.set_flag(u::kPauseButton, Prop::visible, false);
  ui.set_flag(u::kPlayButton, Prop::visible, true);
  return true;
}

void restore_local_track(shell::Runtime& ui, shell::ProgramState& state, const KeyValues& s) {
  const std::string path = text::utf8_to_gbk(value_of(s, "track.source"));
  if (path.empty()) return;
  const int entry = listed_or_added(ui, state, path);
  if (entry < 0) return;
  ui.set_number(u::kLocalList, Prop::current_index, entry);
  catalogue::begin_local_play(state);
  if (!ui.media_player(u::kMediaPlayer).open(path)) return;
  if (!wait_paused(ui, state, core::TrackSource::local, ui.list_text(u::kLocalList, entry),
                   number_of(s, "track.position", 0)))
    return;
  player::load_local_lyrics(ui, state);
  player::choose_lyric_timer(ui, state);
}

void restore_queue_track(shell::Runtime& ui, shell::ProgramState& state, const KeyValues& s) {
  const long long row = number_of(s, "track.row", -1);
  const core::QueuedTrack* track = state.core.queued(static_cast<int>(std::min(row, 1LL << 30)));
  if (!track) return;
  const int r = static_cast<int>(row);
  ui.set_number(u::kQueueList, Prop::current_index, r);
  // The restore is a play intent like a click: a track the user picks while
  // it is on its way wins, and the restored one never replaces it.
  const auto ticket = state.core.begin_play(core::TrackSource::queue);
  const std::string rid = text::utf8_to_gbk(track->rid);
  const std::string entry = text::utf8_to_gbk(track->title);
  const std::string picture = text::utf8_to_gbk(track->picture);
  const long long position = number_of(s, "track.position", 0);
  catalogue::open_link_of(
      ui, state, rid, ticket,
      [&ui, &state, ticket, rid, entry, picture, position](bool opened, net::Failure) {
        state.core.intents().play.finish(ticket);
        if (!opened || !wait_paused(ui, state, core::TrackSource::queue, entry, position)) return;
        catalogue::show_online_lyric(ui, state, rid, ticket, [&ui, &state, picture, ticket] {
          catalogue::show_cover(ui, state, picture, ticket, [&ui] {
            ui.set_number(u::kLyricSecondsTimer, Prop::interval, kLyricTickMs);
          });
        });
      });
}

void restore_window(shell::Runtime& ui, const KeyValues& s) {
  constexpr long long kNone = std::numeric_limits<long long>::min();
  constexpr long long kFar = 1 << 20;
  const long long left = number_of(s, "window.left", kNone);
  const long long top = number_of(s, "window.top", kNone);
  // Where the desktop places windows (Wayland) the place is not ours. A place
  // on a screen that is gone, or beyond a smaller or rescaled one, is brought
  // back onto the nearest screen, never left out of reach.
  if (left != kNone && top != kNone && ui.can_place_windows()) {
    ui.set_number(u::kMainWindow, Prop::left, std::clamp(left, -kFar, kFar));
    ui.set_number(u::kMainWindow, Prop::top, std::clamp(top, -kFar, kFar));
    ui.keep_on_screen(u::kMainWindowId);
  }
  // The singer picture's click is the compact width's switch.
  if (value_of(s, "window.compact") == "1") ui.raise(u::kSingerPicture, shell::kLeftDown);
}

}  // namespace

std::string session_file_path() {
  return platform::program_folder() + "/session.conf";
}

KeyValues read_session_file() {
  const std::string path = session_file_path();
  const std::string disk = platform::disk_path(path);
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(disk, ec))) return {};
  const auto text = platform::read_whole_file(path, kSessionFileLimit);
  if (text) return parse_key_values(*text);
  // Kept for the user (and for a later version that reads it), out of the way
  // of the session written next.
  std::filesystem::rename(disk, disk + ".bad", ec);
  return {};
}

namespace {

const char* repeat_name(core::Repeat repeat) {
  switch (repeat) {
    case core::Repeat::none:
      return "none";
    case core::Repeat::track:
      return "track";
    case core::Repeat::list:
      break;
  }
  return "list";
}

}  // namespace

KeyValues current_session(shell::Runtime& ui, const shell::ProgramState& state, int full_width) {
  KeyValues s;
  auto put = [&s](const char* key, auto value) {
    if constexpr (std::is_convertible_v<decltype(value), std::string>)
      s.emplace_back(key, value);
    else
      s.emplace_back(key, std::to_string(value));
  };
  put("window.left", ui.number(u::kMainWindow, Prop::left));
  put("window.top", ui.number(u::kMainWindow, Prop::top));
  put("window.compact", ui.number(u::kMainWindow, Prop::width) < full_width ? 1 : 0);
  put("tab", ui.number(u::kTabs, Prop::current_index));
  const long long page = ui.number(u::kPages, Prop::current_index);
  put("page", page);
  put("volume", state.core.volume());
  put("repeat", repeat_name(state.core.repeat()));
  put("shuffle", state.core.shuffle() ? 1 : 0);
  // Songs added from outside the music folder, which its scan does not find.
  std::string folder = state.music_folder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  for (const std::string& path : state.local_song_paths.items())
    if ((folder.empty() || path.rfind(folder, 0) != 0) && !text::is_web_url(path))
      put("local", text::gbk_to_utf8(path));
  // Each track as the queue list's cells (the singer's stays empty there); a
  // session written before albums were kept has five.
  for (const core::QueuedTrack& track : state.core.queue())
    put("queue", joined({track.rid, track.title, "", track.duration, track.picture, track.album}));
  media::MediaPlayer& media = ui.media_player(u::kMediaPlayer);
  // A stopped track that is still open is remembered too (at its start).
  if (media.file().empty() || media.position_ms() < 0) return s;
  // The playing track's own list, whatever page is on show.
  const core::TrackSource source = state.core.now().source;
  const long long track_page = source == core::TrackSource::queue   ? kQueuePage
                               : source == core::TrackSource::local ? kLocalPage
                                                                    : page;
  put("track.page", track_page);
  if (track_page == kQueuePage) {
    // Only when the queue's selected row is what plays (not a straight listen).
    if (media.file() != state.play_link) return s;
    put("track.row", ui.number(u::kQueueList, Prop::current_index));
  } else {
    put("track.source", text::gbk_to_utf8(media.file()));
  }
  put("track.position", position_ms(ui, state));
  return s;
}

void restore_session(shell::Runtime& ui, shell::ProgramState& state, const KeyValues& s) {
  if (s.empty()) return;
  restore_window(ui, s);
  // The player's own volume; the slider's change applies it.
  const long long volume = number_of(s, "volume", -1);
  if (volume >= 0 && volume <= 100) ui.set_number(u::kVolumeBar, Prop::position, volume);
  const std::vector<std::string> repeat = values_of(s, "repeat");
  for (const core::Repeat r : {core::Repeat::none, core::Repeat::track, core::Repeat::list})
    if (!repeat.empty() && repeat.front() == repeat_name(r)) state.core.set_repeat(r);
  state.core.set_shuffle(number_of(s, "shuffle", 0) == 1);
  for (const std::string& line : values_of(s, "queue")) {
    std::vector<std::string> cells = split_cells(line);
    cells.resize(kQueueColumns);
    catalogue::enqueue(ui, state, {cells[0], cells[1], cells[3], cells[4], cells[5]});
  }
  for (const std::string& path : values_of(s, "local"))
    listed_or_added(ui, state, text::utf8_to_gbk(path));
  const long long tab = number_of(s, "tab", 0);
  if (tab >= 0 && tab < u::kRightTabCount) ui.set_number(u::kTabs, Prop::current_index, tab);
  const long long page = number_of(s, "page", kLocalPage);
  if (page == kLocalPage || page == kQueuePage) ui.set_number(u::kPages, Prop::current_index, page);
  const long long track_page = number_of(s, "track.page", -1);
  if (track_page == kLocalPage) restore_local_track(ui, state, s);
  if (track_page == kQueuePage) restore_queue_track(ui, state, s);
}

}  // namespace desktop
