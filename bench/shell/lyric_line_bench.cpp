// What a new line on the lyric window costs: the caption set on the label,
// the window re-shaped to the new text, and the paint that follows, for 100
// different lines in turn (as while a song plays).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/scripted_dialogs.h"
#include "program/units.h"
#include "program/window_handlers.h"
#include "program/windows.h"
#include "shell/application.h"
#include "shell/runtime.h"
#include "text/gbk.h"

namespace {

namespace u = shell::units;

// The main window with its lyric window, shown and see-through, as after a start.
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
    ui->load_window(u::kMainWindowId);
    ui->set_color_key(u::kLyricWindowId, ui->number(u::kLyricLabel, shell::Prop::back_color));
    QApplication::processEvents();
    for (int i = 0; i < 100; ++i)
      lines.push_back(
          text::utf8_to_gbk("这是第" + std::to_string(i) + "行歌词 with some words\r\n"));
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
  std::vector<std::string> lines;
};

Window& window() {
  static Window w;
  return w;
}

// 100 new lines, each shaped and painted before the next.
void hundred_new_lines(benchmark::State& st) {
  Window& w = window();
  for (auto _ : st) {
    for (const std::string& line : w.lines) {
      w.ui->set_text(u::kLyricLabel, shell::Prop::caption, line);
      QApplication::processEvents();
    }
  }
}
BENCHMARK(hundred_new_lines)->Unit(benchmark::kMillisecond);

// The same line again: what a tick between two lines costs.
void same_line_again(benchmark::State& st) {
  Window& w = window();
  w.ui->set_text(u::kLyricLabel, shell::Prop::caption, w.lines.front());
  QApplication::processEvents();
  for (auto _ : st) {
    w.ui->set_text(u::kLyricLabel, shell::Prop::caption, w.lines.front());
    QApplication::processEvents();
  }
}
BENCHMARK(same_line_again);

}  // namespace
