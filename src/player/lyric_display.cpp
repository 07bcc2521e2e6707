#include "player/lyric_display.h"

#include <algorithm>
#include <cstdlib>

#include "media/media_player.h"
#include "platform/files.h"
#include "program/lyric_controls.h"
#include "program/units.h"

namespace player {
namespace {

namespace u = shell::units;
using shell::Prop;

constexpr long long kLyricTickMs = 200;

// The second each rule matches at a position of `ms` (-1: nothing open): the
// minute-second rule counts nothing open as 0:00, the seconds rule rounds
// down, so that nothing open matches no stamp.
std::optional<long long> rule_second(LyricRule rule, std::optional<long long> ms) {
  if (!ms) return std::nullopt;
  if (rule == LyricRule::minute_second) return *ms / 1000;
  return *ms < 0 ? (*ms - 999) / 1000 : *ms / 1000;
}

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
  state.lyric_pieces.assign(split_lyric_pieces(lyric_text_of(bytes)));
}

void choose_lyric_timer(shell::Runtime& ui, const shell::ProgramState& state) {
  const std::string_view third =
      state.lyric_pieces.size() > 2 ? std::string_view(state.lyric_pieces.items()[2]) : "";
  if (rule_for_third_piece(third) == LyricRule::minute_second) {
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

void lyric_position_moved(shell::Runtime& ui) {
  for (shell::UnitRef timer : {u::kLyricMinSecTimer, u::kLyricSecondsTimer}) {
    const long long interval = ui.number(timer, Prop::interval);
    if (interval > kLyricSleepMs) ui.set_number(timer, Prop::interval, interval - kLyricSleepMs);
  }
}

long long lyric_follow_interval(shell::Runtime& ui, shell::UnitRef timer) {
  return ui.number(timer, Prop::interval) % kLyricSleepMs;
}

void LyricRules::minute_second_rule(shell::Runtime& ui, shell::ProgramState& state) {
  follow(minute_second_, LyricRule::minute_second, ui, state);
}

void LyricRules::seconds_rule(shell::Runtime& ui, shell::ProgramState& state) {
  follow(seconds_, LyricRule::seconds, ui, state);
}

void LyricRules::follow(Scan& scan, LyricRule rule, shell::Runtime& ui,
                        shell::ProgramState& state) {
  const std::optional<long long> position = rule_second(rule, state.core.position_ms());
  shell::follow_lyric_offset(state, settings_);
  const shell::LyricLook& look = state.lyric_look;
  // Read once per lyric, not on every tick.
  const bool changed = !scan.done || state.lyric_pieces.items() != scan.pieces ||
                       look.offset_ms != scan.shift_ms || look.translation != scan.translation;
  if (changed) {
    scan.timeline = LyricTimeline(parse_lyric(state.lyric_pieces.items(), look.offset_ms));
    scan.done = true;
    scan.pieces = state.lyric_pieces.items();
    scan.shift_ms = look.offset_ms;
    scan.translation = look.translation;
  }
  if (ui.number(u::kLyricFillTimer, Prop::interval) > 0) return;
  if (changed) shell::fit_lyric_window(ui, look.translation && scan.timeline.translated());
  if (changed || position != scan.position) {
    scan.line = position ? scan.timeline.line_at(*position) : std::nullopt;
    scan.position = position;
  }
  if (!scan.line) {
    // Sought back before the first stamp of a track that plays: no line yet.
    const std::optional<long long> ms = state.core.position_ms();
    if (ms && *ms >= 0 && !scan.timeline.empty() && !scan.written.empty()) {
      ui.set_label_second_line(u::kLyricLabel, "", false);
      ui.set_text(u::kLyricLabel, Prop::caption, "");
      scan.written.clear();
      scan.label_after.clear();
    }
    return;
  }
  std::string shown = ui.text(u::kLyricLabel, Prop::caption);
  // A line the label cannot hold byte for byte comes back in another form;
  // what it showed after our own write counts as showing the line.
  if (shown == *scan.line || (scan.written == *scan.line && shown == scan.label_after)) {
    if (changed)
      ui.set_label_second_line(u::kLyricLabel,
                               look.translation ? scan.timeline.translation_at(*position) : "");
    return;
  }
  // Words and translation first: the new caption then draws the line once.
  ui.set_label_words(u::kLyricLabel, {}, kUnsungRgb);
  ui.set_label_second_line(u::kLyricLabel,
                           look.translation ? scan.timeline.translation_at(*position) : "", false);
  ui.set_text(u::kLyricLabel, Prop::caption, *scan.line);
  scan.written = *scan.line;
  scan.label_after = ui.text(u::kLyricLabel, Prop::caption);
}

bool LyricFill::wanted(shell::Runtime& ui, const shell::ProgramState& state) const {
  return state.lyric_look.karaoke && state.core.playback() == core::Playback::playing &&
         !state.lyric_pieces.empty() && ui.flag(u::kLyricWindow, Prop::visible);
}

void LyricFill::wake(shell::Runtime& ui, shell::ProgramState& state) {
  const bool running = ui.number(u::kLyricFillTimer, Prop::interval) > 0;
  if (!wanted(ui, state)) {
    if (running) stop(ui, state);
    return;
  }
  if (running) return;
  ui.set_number(u::kLyricFillTimer, Prop::interval, kFillFrameMs);
  frame(ui, state);
}

long long LyricFill::position_now(shell::Runtime& ui, const shell::ProgramState& state) {
  using std::chrono::milliseconds;
  // Asking the pipeline costs more than a frame: a few times a second, and
  // whenever the play clock or a seek moved the core's position.
  constexpr milliseconds kAskEvery{250};
  // Further from where the clock had it than this, the position jumped (a seek).
  constexpr long long kJumpMs = 300;
  const auto now = std::chrono::steady_clock::now();
  const auto since = [&] {
    return std::chrono::duration_cast<milliseconds>(now - anchor_time_).count();
  };
  const std::optional<long long> core = state.core.position_ms();
  if (!anchored_ || core != anchor_core_ || now - anchor_time_ >= kAskEvery) {
    const long long asked = ui.media_player(u::kMediaPlayer).position_ms();
    if (asked < 0) {
      anchored_ = false;
      return -1;
    }
    const long long expected = anchor_ms_ + (running_ ? since() : 0);
    const bool jumped = !anchored_ || std::llabs(asked - expected) > kJumpMs;
    // The clock carries the position on only once the sound is seen to move
    // (a stream that has just started may still be filling its buffers).
    running_ = !jumped && asked > anchor_ms_;
    if (jumped) held_ms_ = asked;
    anchor_ms_ = asked;
    anchor_time_ = now;
    anchor_core_ = core;
    anchored_ = true;
  }
  // The clock and the sound differ by a few milliseconds: held, never shown
  // as a step back.
  held_ms_ = std::max(held_ms_, anchor_ms_ + (running_ ? since() : 0));
  return held_ms_;
}

void LyricFill::stop(shell::Runtime& ui, const shell::ProgramState& state) {
  ui.set_number(u::kLyricFillTimer, Prop::interval, 0);
  shown_ = -2;
  anchored_ = false;
  // A pause keeps the line as far as it was sung; otherwise the line shows
  // in one colour again.
  if (state.core.playback() != core::Playback::paused || !state.lyric_look.karaoke)
    ui.set_label_words(u::kLyricLabel, {}, kUnsungRgb);
}

long long LyricFill::frame(shell::Runtime& ui, shell::ProgramState& state) {
  if (!wanted(ui, state)) {
    stop(ui, state);
    return -1;
  }
  shell::follow_lyric_offset(state, settings_);
  const shell::LyricLook& look = state.lyric_look;
  const core::NowPlaying& now = state.core.now();
  // Compared every frame: no copies unless something changed.
  if (!built_ || now.uri != track_uri_ || now.title != track_title_ ||
      look.offset_ms != shift_ms_ || state.lyric_pieces.items() != pieces_) {
    pieces_ = state.lyric_pieces.items();
    shift_ms_ = look.offset_ms;
    track_uri_ = now.uri;
    track_title_ = now.title;
    lyric_ = parse_lyric(pieces_, shift_ms_);
    translated_ = std::any_of(lyric_.lines.begin(), lyric_.lines.end(),
                              [](const LyricLine& l) { return !l.translation.empty(); });
    built_ = true;
    shown_ = -2;
  }
  if (lyric_.lines.empty()) {
    stop(ui, state);
    return -1;
  }
  const long long ms = position_now(ui, state);
  if (ms < 0) return -1;
  const int index = lyric_.line_at_ms(ms);
  if (index != shown_ || look.translation != translation_) {
    shown_ = index;
    translation_ = look.translation;
    const LyricLine* line = index >= 0 ? &lyric_.lines[static_cast<std::size_t>(index)] : nullptr;
    shell::fit_lyric_window(ui, look.translation && translated_);
    // Words and translation first: a new caption then draws the line once.
    const std::string text = line ? line->text : std::string();
    const bool same_text = ui.text(u::kLyricLabel, Prop::caption) == text;
    ui.set_label_words(u::kLyricLabel, lyric_.fill_words(index), kUnsungRgb);
    ui.set_label_second_line(
        u::kLyricLabel, line && look.translation ? line->translation : std::string(), same_text);
    ui.set_text(u::kLyricLabel, Prop::caption, text);
  }
  ui.set_label_fill(u::kLyricLabel, lyric_.fill_at(index, ms));
  return ms;
}

}  // namespace player
