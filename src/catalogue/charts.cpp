#include "catalogue/charts.h"

#include "catalogue/completion.h"
#include "catalogue/service_urls.h"
#include "catalogue/status_text.h"
#include "catalogue/track_rows.h"
#include "json/replies.h"
#include "net/http_request.h"
#include "net/text_encoding.h"
#include "program/program_state.h"
#include "program/units.h"
#include "shell/gbk_text.h"
#include "text/gbk.h"

namespace catalogue {
namespace {

// The chart endpoint wants its token both as the csrf header and as a cookie.
constexpr std::string_view kToken = "QT7MZK2RWB";
constexpr std::string_view kCookiesBeforeToken =
    "_ga=WZ9.7.7145727859.7161915982; _gid=NU9.4.277225536.8626233263; _gat=1; kw_token=";

struct ChartSource {
  core::Chart chart;
  int bang_id;
  std::string_view req_id;
  shell::UnitRef view;
};

constexpr ChartSource kSoaring{core::Chart::soaring, 93, "4b0b6b17-3c5a-88bf-7c60-1b8f7b9e2e40",
                               shell::units::kChartSoaringList};
constexpr ChartSource kDouyin{core::Chart::douyin, 158, "2f5e1a92-a0d0-58cf-e3b4-4c1c3d6f9a34",
                              shell::units::kChartDouyinList};

// The pages of the tab control: 搜索, 抖音热歌榜, 酷我飙升榜.
constexpr int kDouyinPage = 1;
constexpr int kSoaringPage = 2;

// Asks for `source`'s chart, "正在加载…" in its list meanwhile; the core
// learns whether it was shown.
void ask_chart(shell::Runtime& ui, shell::ProgramState& state, const ChartSource& source,
               std::function<void()> then = {}) {
  state.core.set_chart(source.chart, core::ChartState::loading);
  show_list_status(ui, source.view, shell::gbk(u8"正在加载…"));
  load_chart(ui, source.bang_id, source.req_id, source.view,
             [&state, chart = source.chart, then = std::move(then)](bool shown) {
               state.core.set_chart(chart,
                                    shown ? core::ChartState::shown : core::ChartState::failed);
               if (then) then();
             });
}

}  // namespace

void load_chart(shell::Runtime& ui, int bang_id, std::string_view req_id, shell::UnitRef view,
                std::function<void(bool shown)> then) {
  std::string url = chart_url(bang_id, req_id);
  net::Request request{.url = url,
                       .headers = {{"csrf", std::string(kToken)}},
                       .cookies = std::string(kCookiesBeforeToken) + std::string(kToken)};
  net::fetch_text_async(
      std::move(request),
      while_alive(ui, [&ui, view, url, then = std::move(then)](net::Result reply) {
        // The chart answers in plain UTF-8, not percent-encoded.
        const auto tracks = json::read_track_rows(reply.body, "data.musicList");
        ui.rows_clear(view);
        const int shown = tracks ? append_track_rows(ui, view, *tracks, kChartRows) : 0;
        if (!reply.ok() || !tracks) show_list_status(ui, view, failure_text(url, reply.failure));
        if (then) then(reply.ok() && shown > 0);
      }));
}

void load_charts(shell::Runtime& ui, shell::ProgramState& state) {
  // Both say they are loading from the start; the second is asked for once
  // the first has come, as the service has always seen them.
  show_list_status(ui, kDouyin.view, shell::gbk(u8"正在加载…"));
  ask_chart(ui, state, kSoaring, [&ui, &state] { ask_chart(ui, state, kDouyin); });
}

void chart_tab_clicked(shell::Runtime& ui, shell::ProgramState& state, int page) {
  const ChartSource* source = page == kDouyinPage    ? &kDouyin
                              : page == kSoaringPage ? &kSoaring
                                                     : nullptr;
  if (source && state.core.retry_chart(source->chart)) ask_chart(ui, state, *source);
}

}  // namespace catalogue
