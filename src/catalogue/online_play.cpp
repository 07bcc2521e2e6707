#include "catalogue/online_play.h"

#include <algorithm>

#include "catalogue/intents.h"
#include "catalogue/lyric.h"
#include "catalogue/playback.h"
#include "catalogue/service_urls.h"
#include "catalogue/status_text.h"
#include "catalogue/tab_lists.h"
#include "json/json_document.h"
#include "media/media_player.h"
#include "net/http_request.h"
#include "program/texts.h"
#include "program/units.h"
#include "text/ascii.h"

namespace catalogue {

namespace {

using shell::Prop;
namespace units = shell::units;

// Lyric follower interval: the queue follows closely, a straight listen less so.
constexpr long long kQueueLyricTickMs = 20;
constexpr long long kListLyricTickMs = 200;

// The name a status text gives the track of `row` of `source`.
std::string track_name(shell::Runtime& ui, shell::UnitRef source, int row) {
  std::string name = ui.cell(source, row, kColumnSong);
  if (source != units::kQueueList) name += " - " + ui.cell(source, row, kColumnSinger);
  return name;
}

// Links handed out by a service are followed only over the web: a "file:" or
// other link from a hostile service would make the player open local files.
bool is_web_link(std::string_view link) {
  const auto starts = [&](std::string_view scheme) {
    return link.size() >= scheme.size() &&
           text::equal_ignoring_case(link.substr(0, scheme.size()), scheme);
  };
  return starts("http://") || starts("https://");
}

// Resolves and opens the link of `rid` for the play intent `ticket`. False
// when the intent was superseded meanwhile (nothing is opened then) or the
// track cannot be played (`*failure` says why; the caller tells the user).
bool open_link_of(shell::Runtime& ui, shell::ProgramState& state, std::string_view rid,
                  Intent::Ticket ticket, net::Failure* failure) {
  const std::string link = resolve_play_link(ui, state, rid, failure);
  if (!intents().play.current(ticket)) return false;
  // The stream's open waits beside the window too. A newer open meanwhile
  // cancels this one (it returns false); a newer intent that has not opened
  // anything yet leaves this open done but stale: closed, never played.
  media::MediaPlayer& media = ui.media_player(units::kMediaPlayer);
  const bool opened = media.open(link);
  if (!intents().play.current(ticket)) {
    if (opened) media.close();
    return false;
  }
  return opened && !link.empty();
}

void start_playback(shell::Runtime& ui, shell::ProgramState& state, shell::UnitRef source,
                    bool picture_step, Intent::Ticket ticket) {
  const bool from_queue = source == units::kQueueList;
  const int row = selected_row(ui, source);
  // The queue's cell 1 already reads song " - " singer.
  std::string entry = ui.cell(source, row, kColumnSong);
  if (!from_queue) entry += "-" + ui.cell(source, row, kColumnSinger);
  const std::string rid = ui.cell(source, row, kColumnRid);
  const std::string picture = ui.cell(source, row, kColumnPicture);
  start_track(
      ui, entry,
      [&] {
        show_online_lyric(ui, state, rid, ticket);
        if (picture_step && intents().play.current(ticket)) show_cover(ui, picture);
        return intents().play.current(ticket);
      },
      from_queue ? kQueueLyricTickMs : kListLyricTickMs);
}

// Stops the play timer, so that a queue that cannot play asks for nothing
// more until the user acts, and shows the play button.
void stop_after_failure(shell::Runtime& ui) {
  ui.set_number(units::kPlayTimer, Prop::interval, 0);
  ui.set_flag(units::kPauseButton, Prop::visible, false);
  ui.set_flag(units::kPlayButton, Prop::visible, true);
}

}  // namespace

std::string fetch_play_link(std::string_view rid, net::Failure* failure) {
  net::RequestArgs args;
  const std::string url = link_url(rid);
  const std::string reply = net::fetch_text(url, args);
  json::JsonDocument doc;
  const bool parsed = doc.parse(reply);
  std::string link = doc.get_text("data");
  if (!is_web_link(link)) link.clear();
  if (failure)
    *failure = args.failure == net::Failure::none && (!parsed || link.empty()) ? net::Failure::cut
                                                                               : args.failure;
  return link;
}

std::string resolve_play_link(shell::Runtime&, shell::ProgramState& state, std::string_view rid,
                              net::Failure* failure) {
  std::string link = fetch_play_link(rid, failure);
  state.play_link = link;
  return link;
}

void start_online_playback(shell::Runtime& ui, shell::ProgramState& state, shell::UnitRef source) {
  start_playback(ui, state, source, true, intents().play.begin());
}

void add_to_play_queue(shell::Runtime& ui, shell::UnitRef source) {
  const int row = selected_row(ui, source);
  if (row < 0) return;
  ui.set_number(units::kPages, Prop::current_index, 1);
  const int queued = ui.row_add(units::kQueueList);
  ui.cell_set(units::kQueueList, queued, kColumnRid, ui.cell(source, row, kColumnRid));
  ui.cell_set(units::kQueueList, queued, kColumnSong,
              ui.cell(source, row, kColumnSong) + " - " + ui.cell(source, row, kColumnSinger));
  ui.cell_set(units::kQueueList, queued, kColumnDuration, ui.cell(source, row, kColumnDuration));
  ui.cell_set(units::kQueueList, queued, kColumnPicture, ui.cell(source, row, kColumnPicture));
}

bool play_queue_row(shell::Runtime& ui, shell::ProgramState& state) {
  const Intent::Ticket ticket = intents().play.begin();
  const int rows = ui.row_count(units::kQueueList);
  int row = static_cast<int>(ui.number(units::kQueueList, Prop::current_index));
  // A row that cannot play gives way to the next one; after a whole pass
  // without a playable row, or when the service cannot be reached, the queue
  // stops and waits for the user: a failing queue never asks again by itself.
  for (int tried = 0; tried < std::max(rows, 1); ++tried) {
    net::Failure failure = net::Failure::none;
    const std::string name = ui.cell(units::kQueueList, row, kColumnSong);
    if (open_link_of(ui, state, ui.cell(units::kQueueList, row, kColumnRid), ticket, &failure)) {
      intents().play.finish(ticket);
      start_playback(ui, state, units::kQueueList, true, ticket);
      return true;
    }
    if (!intents().play.current(ticket)) return false;
    show_status(ui, failure == net::Failure::unreachable || failure == net::Failure::timed_out
                        ? unreachable_text(link_url(""))
                        : cannot_play_text(name));
    if (failure == net::Failure::unreachable || failure == net::Failure::timed_out || rows == 0)
      break;
    row = (row + 1) % rows;
    ui.set_number(units::kQueueList, Prop::current_index, row);
  }
  intents().play.finish(ticket);
  stop_after_failure(ui);
  return false;
}

void play_online_row(shell::Runtime& ui, shell::ProgramState& state) {
  if (selected_row(ui, units::kQueueList) < 0) return;
  if (play_queue_row(ui, state)) show_pause_button(ui);
}

void queue_double_click(shell::Runtime& ui, shell::ProgramState& state) {
  const int row = selected_row(ui, units::kQueueList);
  if (row < 0) return;
  // Shown at once, and again by the playback's picture step: kept, the cover
  // appears before the link and lyric requests.
  const Intent::Ticket ticket = intents().play.begin();
  show_cover(ui, ui.cell(units::kQueueList, row, kColumnPicture));
  // Another track was asked for while the cover came.
  if (!intents().play.current(ticket)) return;
  play_online_row(ui, state);
}

void listen_now(shell::Runtime& ui, shell::ProgramState& state) {
  const auto list = current_tab_list(ui);
  if (!list) return;
  const int row = selected_row(ui, *list);
  if (row < 0) return;
  const Intent::Ticket ticket = intents().play.begin();
  net::Failure failure = net::Failure::none;
  const std::string name = track_name(ui, *list, row);
  if (!open_link_of(ui, state, ui.cell(*list, row, kColumnRid), ticket, &failure)) {
    if (intents().play.current(ticket)) {
      intents().play.finish(ticket);
      show_status(ui, failure == net::Failure::unreachable || failure == net::Failure::timed_out
                          ? unreachable_text(link_url(""))
                          : cannot_play_text(name));
    }
    return;
  }
  show_cover(ui, ui.cell(*list, row, kColumnPicture));
  if (!intents().play.current(ticket)) return;
  intents().play.finish(ticket);
  start_playback(ui, state, *list, false, ticket);
  show_pause_button(ui);
}

void show_cover(shell::Runtime& ui, std::string_view url) {
  ui.set_bytes(units::kSingerPicture, Prop::picture, net::read_url_bytes(std::string(url)));
}

}  // namespace catalogue
