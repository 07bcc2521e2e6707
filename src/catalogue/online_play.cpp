#include "catalogue/online_play.h"

#include <algorithm>

#include "catalogue/completion.h"
#include "catalogue/lyric.h"
#include "catalogue/playback.h"
#include "catalogue/service_urls.h"
#include "catalogue/status_text.h"
#include "catalogue/tab_lists.h"
#include "json/replies.h"
#include "media/media_player.h"
#include "net/http_request.h"
#include "program/texts.h"
#include "program/units.h"
#include "shell/gbk_text.h"
#include "text/ascii.h"
#include "text/gbk.h"

namespace catalogue {

namespace {

using shell::Prop;
namespace units = shell::units;

// Lyric follower interval: the queue follows closely, a straight listen less so.
constexpr long long kQueueLyricTickMs = 20;
constexpr long long kListLyricTickMs = 200;

// A track to play, from the queue (the core's) or a tab list's row, in GBK as
// the window's texts are.
struct TrackToPlay {
  std::string rid;
  std::string entry;  // as the now-playing line names it
  std::string name;   // as a status text names it
  std::string picture;
  std::string album;
};

TrackToPlay track_at(shell::Runtime& ui, const shell::ProgramState& state, shell::UnitRef source,
                     int row) {
  if (source == units::kQueueList) {
    const core::QueuedTrack* queued = state.core.queued(row);
    if (!queued) return {};
    const std::string title = text::utf8_to_gbk(queued->title);
    return {text::utf8_to_gbk(queued->rid), title, title, text::utf8_to_gbk(queued->picture),
            text::utf8_to_gbk(queued->album)};
  }
  const std::string song = ui.cell(source, row, kColumnSong);
  const std::string singer = ui.cell(source, row, kColumnSinger);
  // "Song - Singer" on every route: the now-playing line, MPRIS, the queue.
  return {ui.cell(source, row, kColumnRid), song + " - " + singer, song + " - " + singer,
          ui.cell(source, row, kColumnPicture), ui.cell(source, row, kColumnAlbum)};
}

// What the user hears of a track that did not open.
std::string failure_status(net::Failure failure, std::string_view name) {
  if (failure == net::Failure::untrusted) return untrusted_text(link_url(""));
  return failure == net::Failure::unreachable || failure == net::Failure::timed_out
             ? unreachable_text(link_url(""))
             : cannot_play_text(name);
}

bool stops_the_queue(net::Failure failure) {
  return failure == net::Failure::unreachable || failure == net::Failure::timed_out ||
         failure == net::Failure::untrusted;
}

// Plays the opened track of `row` of `source`: the sound, its lyric, then (with
// `picture_step`) its cover, then the bars, timers and texts; `started` runs
// last. Stops wherever the intent was superseded meanwhile.
void start_playback(shell::Runtime& ui, shell::ProgramState& state, shell::UnitRef source, int row,
                    bool picture_step, core::Intent::Ticket ticket, std::function<void()> started) {
  const bool from_queue = source == units::kQueueList;
  const TrackToPlay track = track_at(ui, state, source, row);
  const std::string& entry = track.entry;
  const std::string& rid = track.rid;
  const std::string& picture = track.picture;
  const long long tick = from_queue ? kQueueLyricTickMs : kListLyricTickMs;
  auto finish = [&ui, &state, from_queue, entry, tick, ticket, album = track.album,
                 started = std::move(started)] {
    if (!state.core.intents().play.current(ticket)) return;
    finish_track(ui, state, from_queue ? core::TrackSource::queue : core::TrackSource::tab_list,
                 entry, tick, album);
    if (started) started();
  };
  begin_track(ui);
  show_online_lyric(ui, state, rid, ticket,
                    [&ui, &state, picture, picture_step, ticket, finish = std::move(finish)] {
                      if (picture_step)
                        show_cover(ui, state, picture, ticket, finish);
                      else
                        finish();
                    });
}

// Stops the play timer, so that a queue that cannot play asks for nothing
// more until the user acts, and shows the play button.
void stop_after_failure(shell::Runtime& ui, shell::ProgramState& state) {
  ui.set_number(units::kPlayTimer, Prop::interval, 0);
  state.core.set_playback(core::Playback::stopped);
  ui.set_flag(units::kPauseButton, Prop::visible, false);
  ui.set_flag(units::kPlayButton, Prop::visible, true);
}

// One try of play_queue_row at the queue's current row; `tried` rows failed
// before it in this pass of `rows`.
void try_queue_row(shell::Runtime& ui, shell::ProgramState& state, core::Intent::Ticket ticket,
                   int tried, int rows, std::function<void()> started) {
  const int row = static_cast<int>(ui.number(units::kQueueList, Prop::current_index));
  const TrackToPlay track = track_at(ui, state, units::kQueueList, row);
  const std::string name = track.name;
  open_link_of(ui, state, track.rid, ticket,
               [&ui, &state, ticket, tried, rows, row, name, started = std::move(started)](
                   bool opened, net::Failure failure) mutable {
                 if (opened) {
                   state.core.intents().play.finish(ticket);
                   start_playback(ui, state, units::kQueueList, row, true, ticket,
                                  std::move(started));
                   return;
                 }
                 show_status(ui, state, failure_status(failure, name));
                 // After a whole pass without a playable row, or when the service
                 // cannot be reached, the queue stops and waits for the user: a failing
                 // queue never asks again by itself.
                 if (stops_the_queue(failure) || rows == 0 || tried + 1 >= std::max(rows, 1)) {
                   state.core.intents().play.finish(ticket);
                   stop_after_failure(ui, state);
                   return;
                 }
                 ui.set_number(units::kQueueList, Prop::current_index, (row + 1) % rows);
                 try_queue_row(ui, state, ticket, tried + 1, rows, std::move(started));
               });
}

}  // namespace

namespace {

// The play link in a reply of the link endpoint, or "" (then `*failure` says
// why: `cut` for a reply without a usable link).
PlayLink link_of_reply(const std::string& reply, net::Failure request_failure) {
  const std::optional<std::string> read = json::read_play_link(reply);
  PlayLink play{read.value_or(""), request_failure};
  // Links handed out by a service are followed only over the web: a "file:" or
  // other link from a hostile service would make the player open local files.
  if (!text::is_web_url(play.link)) play.link.clear();
  if (request_failure == net::Failure::none && play.link.empty()) play.failure = net::Failure::cut;
  return play;
}

}  // namespace

PlayLink fetch_play_link(std::string_view rid) {
  const net::Result reply =
      net::fetch_text({.url = link_url(rid), .body_limit = net::kLinkReplyLimit});
  return link_of_reply(reply.body, reply.failure);
}

void resolve_play_link(shell::Runtime& ui, shell::ProgramState& state, std::string_view rid,
                       std::function<void(std::string, net::Failure)> done) {
  net::fetch_text_async({.url = link_url(rid), .body_limit = net::kLinkReplyLimit},
                        while_alive(ui, [&state, done = std::move(done)](net::Result reply) {
                          PlayLink play = link_of_reply(reply.body, reply.failure);
                          state.play_link = play.link;
                          done(std::move(play.link), play.failure);
                        }));
}

void open_link_of(shell::Runtime& ui, shell::ProgramState& state, std::string_view rid,
                  core::Intent::Ticket ticket, std::function<void(bool, net::Failure)> done) {
  resolve_play_link(
      ui, state, rid,
      [&ui, &state, ticket, done = std::move(done)](std::string link, net::Failure failure) {
        if (!state.core.intents().play.current(ticket)) return;
        media::MediaPlayer& media = ui.media_player(units::kMediaPlayer);
        if (link.empty()) {
          // Nothing to open: the track that played is closed all the same.
          media.open(link);
          done(false, failure);
          return;
        }
        // A newer open meanwhile cancels this one (`done` never runs); a newer
        // intent that has not opened anything yet leaves it stale: closed.
        media.open_stream(link, while_alive(ui, [&ui, &state, ticket, done, failure](bool opened) {
                            if (!state.core.intents().play.current(ticket)) {
                              if (opened) ui.media_player(units::kMediaPlayer).close();
                              return;
                            }
                            done(opened, failure);
                          }));
      });
}

void start_online_playback(shell::Runtime& ui, shell::ProgramState& state, shell::UnitRef source) {
  start_playback(ui, state, source, selected_row(ui, source), true,
                 state.core.begin_play(source == units::kQueueList ? core::TrackSource::queue
                                                                   : core::TrackSource::tab_list),
                 {});
}

void add_to_play_queue(shell::Runtime& ui, shell::ProgramState& state, shell::UnitRef source) {
  const int row = selected_row(ui, source);
  if (row < 0) return;
  ui.set_number(units::kPages, Prop::current_index, 1);
  const auto utf8 = [&](int column) { return text::gbk_to_utf8(ui.cell(source, row, column)); };
  enqueue(ui, state,
          {utf8(kColumnRid), utf8(kColumnSong) + " - " + utf8(kColumnSinger), utf8(kColumnDuration),
           utf8(kColumnPicture), utf8(kColumnAlbum)});
}

void enqueue(shell::Runtime& ui, shell::ProgramState& state, core::QueuedTrack track) {
  // The queue list shows the core's queue: rid, title, duration and cover as
  // its cells, in GBK as the window's texts are.
  if (state.core.queue().size() >= core::kMostQueued) {
    show_status(ui, state, shell::gbk(u8"播放列表已满"));
    return;
  }
  const int row = ui.row_add(units::kQueueList);
  ui.cell_set(units::kQueueList, row, kColumnRid, text::utf8_to_gbk(track.rid));
  ui.cell_set(units::kQueueList, row, kColumnSong, text::utf8_to_gbk(track.title));
  ui.cell_set(units::kQueueList, row, kColumnDuration, text::utf8_to_gbk(track.duration));
  ui.cell_set(units::kQueueList, row, kColumnPicture, text::utf8_to_gbk(track.picture));
  ui.cell_set(units::kQueueList, row, kColumnAlbum, text::utf8_to_gbk(track.album));
  state.core.enqueue(std::move(track));
}

void remove_queued_row(shell::Runtime& ui, shell::ProgramState& state) {
  const int row = static_cast<int>(ui.number(units::kQueueList, Prop::current_index));
  if (!state.core.queued(row)) return;
  state.core.dequeue(row);
  ui.row_remove(units::kQueueList, row);
}

void queue_list_popup(shell::Runtime& ui) {
  if (ui.number(units::kQueueList, Prop::current_index) >= 0) ui.popup_menu(units::kQueueMenu);
}

void play_queue_row(shell::Runtime& ui, shell::ProgramState& state, std::function<void()> started) {
  const core::Intent::Ticket ticket = state.core.begin_play(core::TrackSource::queue);
  try_queue_row(ui, state, ticket, 0, static_cast<int>(state.core.queue().size()),
                std::move(started));
}

void play_online_row(shell::Runtime& ui, shell::ProgramState& state) {
  if (selected_row(ui, units::kQueueList) < 0) return;
  play_queue_row(ui, state, [&ui] { show_pause_button(ui); });
}

void queue_double_click(shell::Runtime& ui, shell::ProgramState& state) {
  const int row = selected_row(ui, units::kQueueList);
  if (row < 0) return;
  // Shown at once, and again by the playback's picture step: kept, the cover
  // appears before the link and lyric requests.
  const core::Intent::Ticket ticket = state.core.begin_play(core::TrackSource::queue);
  show_cover(ui, state, track_at(ui, state, units::kQueueList, row).picture, ticket,
             [&ui, &state] { play_online_row(ui, state); });
}

void listen_now(shell::Runtime& ui, shell::ProgramState& state) {
  const auto list = current_tab_list(ui);
  if (!list) return;
  const int row = selected_row(ui, *list);
  if (row < 0) return;
  const core::Intent::Ticket ticket = state.core.begin_play(core::TrackSource::tab_list);
  const TrackToPlay track = track_at(ui, state, *list, row);
  const std::string name = track.name;
  const std::string picture = track.picture;
  const shell::UnitRef source = *list;
  open_link_of(
      ui, state, track.rid, ticket,
      [&ui, &state, ticket, name, picture, source, row](bool opened, net::Failure failure) {
        if (!opened) {
          state.core.intents().play.finish(ticket);
          // The track that played was closed for it.
          state.core.set_playback(core::Playback::stopped);
          show_status(ui, state, failure_status(failure, name));
          return;
        }
        show_cover(ui, state, picture, ticket, [&ui, &state, ticket, source, row] {
          state.core.intents().play.finish(ticket);
          start_playback(ui, state, source, row, false, ticket, [&ui] { show_pause_button(ui); });
        });
      });
}

void show_cover(shell::Runtime& ui, shell::ProgramState& state, std::string_view url,
                std::optional<std::uint64_t> ticket, std::function<void()> then) {
  net::read_url_bytes_async(
      std::string(url),
      while_alive(ui, [&ui, &state, ticket, then = std::move(then)](std::string bytes) {
        // Another track was asked for while the cover came: not its cover.
        if (ticket && !state.core.intents().play.current(*ticket)) return;
        ui.set_bytes(units::kSingerPicture, Prop::picture, bytes);
        if (then) then();
      }));
}

}  // namespace catalogue
