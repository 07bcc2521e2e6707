// How the search list keeps up as "load more" pages pile up: one page step
// (request, decode, JSON reads, 50 rows appended) with thousands of rows
// already listed, a repaint of that list, moving the selection to its end, and
// one 80-row chart. The real main window on Qt's offscreen platform, against a
// loopback server answering 50-row pages.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <cstdlib>
#include <memory>
#include <string>

#include "catalogue/charts.h"
#include "catalogue/handlers.h"
#include "platform/scripted_dialogs.h"
#include "platform/window_thread.h"
#include "player/handlers.h"
#include "program/units.h"
#include "program/window_handlers.h"
#include "program/windows.h"
#include "shell/application.h"
#include "shell/runtime.h"
#include "support/recording_server.h"
#include "support/temp_dir.h"
#include "text/gbk.h"

namespace {

namespace units = shell::units;
using testing_support::RecordedRequest;
using testing_support::RecordingServer;
using testing_support::Reply;

std::string page_json(const char* member, int count) {
  std::string list;
  for (int i = 0; i < count; ++i) {
    if (i) list += ",";
    const std::string n = std::to_string(i);
    list += R"({"rid":)" + std::to_string(40098317 + i) + R"(,"name":"阿刁 (Live) )" + n +
            R"(","artist":"苏晚)" + n + R"(","album":"歌手第二季&nbsp;第2期","duration":321,)" +
            R"("songTimeMinutes":"05:21","pic":"https://img4.kuwo.cn/star/albumcover/120/19/46/)" +
            n + R"(.jpg"})";
  }
  return std::string(R"({"code":200,"data":{"total":"424",")") + member + R"(":[)" + list + "]}}";
}

// Set before the application is made.
struct OffscreenPlatform {
  OffscreenPlatform() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }
};

// The program's main window, its handlers and the stand-in services.
struct Program : OffscreenPlatform {
  Program() {
    setenv("TUNEWELL_HOME", home.str().c_str(), 1);
    server.route("/api/music/list", Reply::text(page_json("list", 50)));
    server.route("/api/www/bang/bang/musicList", Reply::text(page_json("musicList", 80)));
    setenv("TUNEWELL_CATALOGUE_BASE", server.base_url().c_str(), 1);
    setenv("TUNEWELL_KUWO_WEB_BASE", server.base_url().c_str(), 1);
    setenv("TUNEWELL_KUWO_MOBILE_BASE", server.base_url().c_str(), 1);
    shell::add_program_windows(ui);
    shell::register_window_handlers(ui, state);
    catalogue::register_handlers(ui, state);
    player::register_handlers(ui, state);
    ui.load_window(units::kMainWindowId);
    ui.set_text(units::kSearchBox, shell::Prop::caption, "abc");
    QCoreApplication::processEvents();
  }
  // A search list of exactly `rows` rows, next step "加载更多".
  void fill_search_list(int rows) {
    ui.rows_clear(units::kSearchList);
    for (int r = 0; r < rows; ++r) {
      const int row = ui.row_add(units::kSearchList);
      for (int c = 0; c < 5; ++c) ui.cell_set(units::kSearchList, row, c, "cell");
    }
    state.core.search().load_more = true;
    QCoreApplication::processEvents();
  }

  shell::Application app;
  testing_support::TempDir home;
  RecordingServer server;
  platform::ScriptedDialogs dialogs;
  shell::Runtime ui{dialogs};
  shell::ProgramState state;
};

// Serves the window until the reply asked for has been shown.
void settle() {
  while (!platform::background_idle()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

Program& program() {
  static auto* p = new Program;  // one window for the whole run
  return *p;
}

void BM_LoadMorePage(benchmark::State& s) {
  Program& p = program();
  const int listed = static_cast<int>(s.range(0));
  for (auto _ : s) {
    s.PauseTiming();
    p.fill_search_list(listed);
    p.server.clear_requests();
    s.ResumeTiming();
    p.ui.raise(units::kSearchBox, shell::kKeyDown, {shell::kKeyEnter, 0, 0});
    settle();
  }
  if (p.ui.row_count(units::kSearchList) != listed + 50) s.SkipWithError("page not appended");
}
BENCHMARK(BM_LoadMorePage)->Arg(0)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_RepaintSearchList(benchmark::State& s) {
  Program& p = program();
  p.fill_search_list(static_cast<int>(s.range(0)));
  p.ui.set_number(units::kTabs, shell::Prop::current_index, 0);
  for (auto _ : s) p.ui.repaint_now(units::kSearchList);
}
BENCHMARK(BM_RepaintSearchList)->Arg(50)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_SelectLastRow(benchmark::State& s) {
  Program& p = program();
  const int rows = static_cast<int>(s.range(0));
  p.fill_search_list(rows);
  int row = rows - 1;
  for (auto _ : s) {
    p.ui.set_number(units::kSearchList, shell::Prop::current_index, row);
    row = row == rows - 1 ? rows - 2 : rows - 1;
  }
}
BENCHMARK(BM_SelectLastRow)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_LoadChart80(benchmark::State& s) {
  Program& p = program();
  for (auto _ : s) {
    s.PauseTiming();
    p.ui.rows_clear(units::kChartSoaringList);
    s.ResumeTiming();
    catalogue::load_chart(p.ui, 93, "4b0b6b17-3c5a-88bf-7c60-1b8f7b9e2e40",
                          units::kChartSoaringList);
    settle();
  }
  if (p.ui.row_count(units::kChartSoaringList) != 80) s.SkipWithError("chart not loaded");
}
BENCHMARK(BM_LoadChart80)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
