// What one lyric tick costs in the running window: ticks between two lines
// (nothing changed: no scan, no label write) against ticks at a new position
// (a full scan of the pieces, with or without a new line on the label).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/scripted_dialogs.h"
#include "player/handlers.h"
#include "player/lyric_rules.h"
#include "program/units.h"
#include "program/window_handlers.h"
#include "program/windows.h"
#include "shell/application.h"
#include "shell/runtime.h"
#include "text/gbk.h"

namespace {

namespace u = shell::units;

// The main window with a four-minute lyric of 80 lines loaded, as after a start.
struct Window {
  Window() {
    char pattern[] = "/tmp/tunewell-bench-XXXXXX";
    home = mkdtemp(pattern);
    setenv("TUNEWELL_HOME", home.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app = std::make_unique<shell::Application>();
    ui = std::make_unique<shell::Runtime>(dialogs);
    shell::add_program_windows(*ui);
    shell::register_window_handlers(*ui, state);
    player::register_handlers(*ui, state);
    ui->load_window(u::kMainWindowId);
    std::string text = "[ti:title]\r\n[ar:artist]\r\n";
    for (int s = 0; s < 240; s += 3) {
      char stamp[16];
      std::snprintf(stamp, sizeof stamp, "[%02d:%02d.50]", s / 60, s % 60);
      text += std::string(stamp) + "这是一行歌词 " + std::to_string(s) + "\r\n";
    }
    auto pieces = player::split_lyric_pieces(text::utf8_to_gbk(text));
    state.lyric_pieces.assign(pieces);
  }
  ~Window() {
    ui.reset();
    app.reset();
    std::filesystem::remove_all(home);
  }
  std::string home;
  platform::ScriptedDialogs dialogs;
  shell::ProgramState state;
  std::unique_ptr<shell::Application> app;
  std::unique_ptr<shell::Runtime> ui;
};

Window& window() {
  static Window w;
  return w;
}

void tick_between_lines(benchmark::State& st) {
  Window& w = window();
  w.state.core.set_position(30 * 1000);
  for (auto _ : st) w.ui->raise(u::kLyricMinSecTimer, shell::kTimerTick);
}
BENCHMARK(tick_between_lines);

void tick_at_a_new_position(benchmark::State& st) {
  Window& w = window();
  long long second = 0;
  for (auto _ : st) {
    w.state.core.set_position(((second += 3) % 240) * 1000);
    w.ui->raise(u::kLyricMinSecTimer, shell::kTimerTick);
  }
}
BENCHMARK(tick_at_a_new_position);

// A new position between two stamps: the scan runs, the label keeps its line.
void tick_at_a_new_position_same_line(benchmark::State& st) {
  Window& w = window();
  long long second = 0;
  for (auto _ : st) {
    w.state.core.set_position((1 + (second += 3) % 240) * 1000);
    w.ui->raise(u::kLyricMinSecTimer, shell::kTimerTick);
  }
}
BENCHMARK(tick_at_a_new_position_same_line);

}  // namespace
