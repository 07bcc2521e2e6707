#include "catalogue/online_play.h"

#include "catalogue/lyric.h"
#include "catalogue/playback.h"
#include "catalogue/service_urls.h"
#include "catalogue/tab_lists.h"
#include "json/json_document.h"
#include "media/media_player.h"
#include "net/http_request.h"
#include "program/texts.h"
#include "program/units.h"

namespace catalogue {

namespace {

using shell::Prop;
namespace units = shell::units;

// Lyric follower interval: the queue follows closely, a straight listen less so.
constexpr long long kQueueLyricTickMs = 20;
constexpr long long kListLyricTickMs = 200;
void open_link_of(shell::Runtime& ui, shell::ProgramState& state, std::string_view rid) {
  const std::string link = resolve_play_link(ui, state, rid);
  ui.media_player(units::kMediaPlayer).open(link);
}

void start_playback(shell::Runtime& ui, shell::ProgramState& state, shell::UnitRef source,
                    bool picture_step) {
  const bool from_queue = source == units::kQueueList;
  const int row = selected_row(ui, source);
  // The queue's cell 1 already reads song " - " singer.
  std::string entry = ui.cell(source, row, kColumnSong);
  if (!from_queue) entry += "-" + ui.cell(source, row, kColumnSinger);
  start_track(
      ui, entry,
      [&] {
        show_online_lyric(ui, state, ui.cell(source, row, kColumnRid));
        if (picture_step) show_cover(ui, ui.cell(source, row, kColumnPicture));
      },
      from_queue ? kQueueLyricTickMs : kListLyricTickMs);
}

}  // namespace

std::string resolve_play_link(shell::Runtime&, shell::ProgramState& state, std::string_view rid) {
  const std::string reply = net::fetch_text(link_url(rid));
  json::JsonDocument doc;
  doc.parse(reply);
  state.play_link = doc.get_text("data");
  return state.play_link;
}

void start_online_playback(shell::Runtime& ui, shell::ProgramState& state, shell::UnitRef source) {
  start_playback(ui, state, source, true);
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

void play_queue_row(shell::Runtime& ui, shell::ProgramState& state) {
  const long long row = ui.number(units::kQueueList, Prop::current_index);
  open_link_of(ui, state, ui.cell(units::kQueueList, static_cast<int>(row), kColumnRid));
  start_online_playback(ui, state, units::kQueueList);
}

void play_online_row(shell::Runtime& ui, shell::ProgramState& state) {
  if (selected_row(ui, units::kQueueList) < 0) return;
  play_queue_row(ui, state);
  show_pause_button(ui);
}

void queue_double_click(shell::Runtime& ui, shell::ProgramState& state) {
  const int row = selected_row(ui, units::kQueueList);
  if (row < 0) return;
  // Shown at once, and again by the playback's picture step: kept, the cover
  // appears before the link and lyric requests.
  show_cover(ui, ui.cell(units::kQueueList, row, kColumnPicture));
  play_online_row(ui, state);
}

void listen_now(shell::Runtime& ui, shell::ProgramState& state) {
  const auto list = current_tab_list(ui);
  if (!list) return;
  const int row = selected_row(ui, *list);
  if (row < 0) return;
  open_link_of(ui, state, ui.cell(*list, row, kColumnRid));
  show_cover(ui, ui.cell(*list, row, kColumnPicture));
  start_playback(ui, state, *list, false);
  show_pause_button(ui);
}

void show_cover(shell::Runtime& ui, std::string_view url) {
  ui.set_bytes(units::kSingerPicture, Prop::picture, net::read_url_bytes(std::string(url)));
}

}  // namespace catalogue
