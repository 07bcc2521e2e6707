/*
 * Builds GBK status texts that name an outcome and, for failures, the host of the URL, and keeps
 * the now-playing label and the core's told text in step. show_status writes both at once;
 * clear_status puts the playing line back only while the label still shows that same told text, so
 * a text placed there since is kept. List status rows are rows whose only text is in the song
 * cell, which lets a list say it is loading or failed without the row counting as a track.
 */
#include "catalogue/status_text.h"

#include "catalogue/tab_lists.h"
#include "net/url_parts.h"
#include "program/texts.h"
#include "program/units.h"
#include "shell/gbk_text.h"
#include "text/gbk.h"

namespace catalogue {

using shell::gbk;

std::string unreachable_text(std::string_view url) {
  return gbk(u8"无法连接服务：") + net::url_host(url);
}

std::string unreadable_text(std::string_view url) {
  return gbk(u8"无法读取回复：") + net::url_host(url);
}

std::string untrusted_text(std::string_view url) {
  return gbk(u8"证书无效：") + net::url_host(url);
}

std::string too_large_text(std::string_view url) {
  return gbk(u8"回复过大：") + net::url_host(url);
}

std::string not_found_text(std::string_view keyword) {
  return gbk(u8"没有找到：") + std::string(keyword);
}

std::string cannot_play_text(std::string_view name) {
  return gbk(u8"无法播放：") + std::string(name);
}

// Timeouts read as unreachable; every failure without its own text, and none (a reply that arrived
// but could not be read), falls through to the unreadable text.
std::string failure_text(std::string_view url, net::Failure failure) {
  switch (failure) {
    case net::Failure::unreachable:
    case net::Failure::timed_out:
      return unreachable_text(url);
    case net::Failure::untrusted:
      return untrusted_text(url);
    case net::Failure::too_large:
      return too_large_text(url);
    case net::Failure::none:
    case net::Failure::cut:
    case net::Failure::cancelled:
    case net::Failure::no_link:
    case net::Failure::bad_status:
    case net::Failure::not_writable:
    case net::Failure::disk_full:
      break;
  }
  return unreadable_text(url);
}

void show_status(shell::Runtime& ui, shell::ProgramState& state, std::string_view text) {
  ui.set_text(shell::units::kNowPlayingLabel, shell::Prop::caption, text);
  state.core.tell(text::gbk_to_utf8(text));
}

void clear_status(shell::Runtime& ui, shell::ProgramState& state) {
  // Nothing told: the label already shows what plays, so it is left alone.
  if (state.core.told().empty()) return;
  const std::string shown = ui.text(shell::units::kNowPlayingLabel, shell::Prop::caption);
  // The label holds GBK and told() holds UTF-8, so the label is converted before the two are
  // compared.
  if (text::gbk_to_utf8(shown) == state.core.told())
    ui.set_text(shell::units::kNowPlayingLabel, shell::Prop::caption, now_playing_line(state.core));
  state.core.tell({});
}

std::string now_playing_line(const core::Core& core) {
  switch (core.playback()) {
    case core::Playback::playing:
      return std::string(shell::texts::kNowPlaying) + text::utf8_to_gbk(core.now().title);
    case core::Playback::paused:
      return std::string(shell::texts::kPaused) + text::utf8_to_gbk(core.now().title);
    case core::Playback::stopped:
      break;
  }
  return {};
}

void show_list_status(shell::Runtime& ui, shell::UnitRef view, std::string_view text) {
  ui.rows_clear(view);
  add_list_status(ui, view, text);
}

void add_list_status(shell::Runtime& ui, shell::UnitRef view, std::string_view text) {
  ui.cell_set(view, ui.row_add(view), kColumnSong, text);
}

void remove_trailing_status(shell::Runtime& ui, shell::UnitRef view) {
  // An empty list gives -1 here and is skipped.
  const int last = ui.row_count(view) - 1;
  if (last >= 0 && is_status_row(ui, view, last)) ui.row_remove(view, last);
}

bool is_status_row(const shell::Runtime& ui, shell::UnitRef view, int row) {
  return ui.cell(view, row, kColumnRid).empty() && ui.cell(view, row, kColumnSinger).empty() &&
         !ui.cell(view, row, kColumnSong).empty();
}

}  // namespace catalogue
