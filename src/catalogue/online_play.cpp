#include "catalogue/online_play.h"

#include "catalogue/lyric.h"
#include "catalogue/service_urls.h"
#include "catalogue/tab_lists.h"
#include "json/json_document.h"
#include "net/http_request.h"
#include "shell/gbk_text.h"
#include "shell/media_player.h"
#include "shell/units.h"

namespace catalogue {

using shell::gbk;
namespace {

using shell::Prop;
namespace units = shell::units;

// Lyric follower interval: the queue follows closely, a straight listen less so.
constexpr long long kQueueLyricTickMs = 20;
constexpr long long kListLyricTickMs = 200;
constexpr long long kPlayTickMs = 1000;

// Links handed out by a service are followed only over the web: a "file:" or
// other link from a hostile service would make the player open local files.
bool is_web_link(std::string_view link) {
  const auto starts = [&](std::string_view scheme) {
    if (link.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
      const char c = link[i];
      if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) != scheme[i]) return false;
    }
    return true;
  };
  return starts("http://") || starts("https://");
}

void show_pause_button(shell::Runtime& ui) {
  ui.set_flag(units::kPlayButton, Prop::visible, false);
  ui.set_flag(units::kPauseButton, Prop::visible, true);
}

void open_link_of(shell::Runtime& ui, shell::ProgramState& state, std::string_view rid) {
  const std::string link = resolve_play_link(ui, state, rid);
  ui.media_player(units::kMediaPlayer).open(link);
}

void start_playback(shell::Runtime& ui, shell::ProgramState& state, shell::UnitRef source,
                    bool picture_step) {
  const bool from_queue = source == units::kQueueList;
  const int row = selected_row(ui, source);
  ui.set_text(units::kLyricLabel, Prop::caption, "");
  // A seek bar left far along by the last track would clamp to this track's
  // end and skip it: rewind it before the sound starts.
  ui.set_number(units::kSeekBar, Prop::position, 0);
  shell::MediaPlayer& media = ui.media_player(units::kMediaPlayer);
  // Sound first: the lyric and picture requests run while it plays.
  media.play();
  show_online_lyric(ui, state, ui.cell(source, row, kColumnRid));
  if (picture_step) show_cover(ui, ui.cell(source, row, kColumnPicture));
  const long long length = media.length_seconds();
  ui.set_number(units::kSeekBar, Prop::maximum, length);
  ui.set_number(units::kProgressBar, Prop::maximum, length);
  ui.set_number(units::kPlayTimer, Prop::interval, kPlayTickMs);
  ui.set_number(units::kLyricSecondsTimer, Prop::interval,
                from_queue ? kQueueLyricTickMs : kListLyricTickMs);
  // The queue's cell 1 already reads song " - " singer.
  std::string entry = ui.cell(source, row, kColumnSong);
  if (!from_queue) entry += "-" + ui.cell(source, row, kColumnSinger);
  ui.set_text(units::kNowPlayingLabel, Prop::caption, gbk(u8"正在播放：") + entry);
  ui.set_text(units::kStateButton, Prop::caption, gbk(u8"暂停"));
}

}  // namespace

std::string resolve_play_link(shell::Runtime&, shell::ProgramState& state, std::string_view rid) {
  const std::string reply = net::fetch_text(link_url(rid));
  json::JsonDocument doc;
  doc.parse(reply);
  state.play_link = doc.get_text("data");
  if (!is_web_link(state.play_link)) state.play_link.clear();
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
