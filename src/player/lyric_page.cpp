/*
 * Keeps the lyric page's list in step with the parsed lyric and the player's position. follow
 * refills the list only when the pieces or the offset changed, with each line's start in
 * milliseconds as its row value, then selects the line in force. seek_to_chosen seeks to the
 * chosen row's value and calls follow at once. selected_ is the row set last; -2, which line_at_ms
 * never returns, forces the next selection to be written.
 */
#include "player/lyric_page.h"

#include "media/media_player.h"
#include "player/lyric_display.h"
#include "player/player_controls.h"
#include "program/lyric_controls.h"
#include "program/units.h"

namespace player {
namespace {

namespace u = shell::units;
using shell::Prop;

// Trailing breaks are removed before the translation is appended: "Hi\r\n" with "Salut" becomes
// "Hi  Salut".
std::string row_text(const LyricLine& line) {
  std::string text = line.text;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // The translation beside its line: a row is one line of the list.
  if (!line.translation.empty()) text += "  " + line.translation;
  return text;
}

}  // namespace

void LyricPage::follow(shell::Runtime& ui, shell::ProgramState& state, long long ms) {
  shell::follow_lyric_offset(state, settings_);
  const long long shift = state.lyric_look.offset_ms;
  if (!built_ || shift != shift_ms_ || state.lyric_pieces.items() != pieces_) {
    built_ = true;
    pieces_ = state.lyric_pieces.items();
    shift_ms_ = shift;
    lyric_ = parse_lyric(pieces_, shift);
    std::vector<std::string> rows;
    for (const LyricLine& line : lyric_.lines) rows.push_back(row_text(line));
    ui.list_clear(u::kLyricPageList);
    ui.list_add_all(u::kLyricPageList, rows, 0);
    for (std::size_t i = 0; i < lyric_.lines.size(); ++i)
      ui.list_set_value(u::kLyricPageList, static_cast<int>(i), lyric_.lines[i].start_ms);
    selected_ = -2;
  }
  // A negative position selects -1, which clears the selection.
  const int line = ms < 0 ? -1 : lyric_.line_at_ms(ms);
  if (line == selected_) return;
  selected_ = line;
  ui.set_number(u::kLyricPageList, Prop::current_index, line);
}

void LyricPage::seek_to_chosen(shell::Runtime& ui, shell::ProgramState& state) {
  const long long row = ui.number(u::kLyricPageList, Prop::current_index);
  if (row < 0 || row >= ui.list_count(u::kLyricPageList)) return;
  if (ui.media_player(u::kMediaPlayer).position_ms() < 0) return;
  const long long ms = ui.list_value(u::kLyricPageList, static_cast<int>(row));
  // The bar seeks to the whole second and the rest of the way follows.
  const long long second = ms / 1000;
  if (ui.number(u::kSeekBar, Prop::position) == second)
    ui.raise(u::kSeekBar, shell::kBarPositionChanged);
  else
    ui.set_number(u::kSeekBar, Prop::position, second);
  // For 83450 ms the bar goes to second 83 and the player then plays from 83450 itself; 83000
  // needs the bar alone.
  if (ms % 1000 != 0) {
    ui.media_player(u::kMediaPlayer).play(ms);
    state.core.set_position(ms);
  }
  selected_ = -2;
  follow(ui, state, ms);
}

}  // namespace player
