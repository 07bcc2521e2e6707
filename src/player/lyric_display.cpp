#include "player/lyric_display.h"

#include "platform/files.h"
#include "program/units.h"

namespace player {
namespace {

namespace u = shell::units;
using shell::Prop;

constexpr long long kLyricTickMs = 200;

std::string selected_track_path(shell::Runtime& ui, const shell::ProgramState& state) {
  int selected = static_cast<int>(ui.number(u::kLocalList, Prop::current_index));
  if (selected < 0) return {};
  long long position = ui.list_value(u::kLocalList, selected);
  if (position < 1 || static_cast<std::size_t>(position) > state.local_song_paths.size()) return {};
  return state.local_song_paths.at(position);
}

}  // namespace

void load_local_lyrics(shell::Runtime& ui, shell::ProgramState& state) {
  std::string lyric_path = lyric_path_of(selected_track_path(ui, state));
  std::string bytes;
  if (!lyric_path.empty())
    bytes = platform::read_whole_file(lyric_path, kMaxLyricFileBytes).value_or(std::string());
  std::vector<std::string> pieces = split_lyric_pieces(lyric_text_of(bytes));
  ui.list_clear(u::kLyricLinesList);
  for (const std::string& piece : pieces) ui.list_add(u::kLyricLinesList, piece, 0);
  state.lyric_pieces.assign(std::move(pieces));
}

void choose_lyric_timer(shell::Runtime& ui) {
  if (rule_for_third_piece(ui.list_text(u::kLyricLinesList, 2)) == LyricRule::minute_second) {
    ui.set_number(u::kLyricMinSecTimer, Prop::interval, kLyricTickMs);
    ui.set_number(u::kLyricSecondsTimer, Prop::interval, 0);
  } else {
    ui.set_number(u::kLyricSecondsTimer, Prop::interval, kLyricTickMs);
    ui.set_number(u::kLyricMinSecTimer, Prop::interval, 0);
  }
}

void lyric_timer_ticked(shell::Runtime& ui, shell::UnitRef timer) {
  const long long interval = ui.number(timer, Prop::interval);
  if (interval > 0 && interval < kLyricSleepMs)
    ui.set_number(timer, Prop::interval, kLyricSleepMs + interval);
}

void lyric_captions_written(shell::Runtime& ui) {
  for (shell::UnitRef timer : {u::kLyricMinSecTimer, u::kLyricSecondsTimer}) {
    const long long interval = ui.number(timer, Prop::interval);
    if (interval > kLyricSleepMs) ui.set_number(timer, Prop::interval, interval - kLyricSleepMs);
  }
}

long long lyric_follow_interval(shell::Runtime& ui, shell::UnitRef timer) {
  return ui.number(timer, Prop::interval) % kLyricSleepMs;
}

void LyricRules::minute_second_rule(shell::Runtime& ui, const shell::ProgramState& state) {
  follow(minute_second_, LyricRule::minute_second, ui, state);
}

void LyricRules::seconds_rule(shell::Runtime& ui, const shell::ProgramState& state) {
  follow(seconds_, LyricRule::seconds, ui, state);
}

void LyricRules::follow(Scan& scan, LyricRule rule, shell::Runtime& ui,
                        const shell::ProgramState& state) {
  shell::UnitRef position_label =
      rule == LyricRule::minute_second ? u::kPositionMinSecLabel : u::kPositionSecLabel;
  const std::string position = ui.text(position_label, Prop::caption);
  const int entry_count = ui.list_count(u::kLyricLinesList);
  const bool changed =
      !scan.done || entry_count != scan.entry_count || state.lyric_pieces.items() != scan.pieces;
  if (changed) {
    // The entries of 列表框2 are what is matched; lyric_pieces says how many.
    // Read once per lyric, not on every tick.
    std::vector<std::string> entries;
    entries.reserve(state.lyric_pieces.size());
    for (std::size_t i = 0; i < state.lyric_pieces.size(); ++i)
      entries.push_back(ui.list_text(u::kLyricLinesList, static_cast<int>(i)));
    scan.timeline = LyricTimeline(entries);
    scan.done = true;
    scan.entry_count = entry_count;
    scan.pieces = state.lyric_pieces.items();
  }
  if (changed || position != scan.position) {
    const std::optional<long long> second = position_seconds(position);
    scan.line = second ? scan.timeline.line_at(*second) : std::nullopt;
    scan.position = position;
  }
  if (!scan.line) return;
  std::string shown = ui.text(u::kLyricLabel, Prop::caption);
  // A line the label cannot hold byte for byte comes back in another form;
  // what it showed after our own write counts as showing the line.
  if (shown == *scan.line || (scan.written == *scan.line && shown == scan.label_after)) return;
  ui.set_text(u::kLyricLabel, Prop::caption, *scan.line);
  scan.written = *scan.line;
  scan.label_after = ui.text(u::kLyricLabel, Prop::caption);
}

}  // namespace player
