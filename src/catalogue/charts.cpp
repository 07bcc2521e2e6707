#include "catalogue/charts.h"

#include "catalogue/completion.h"
#include "catalogue/service_urls.h"
#include "catalogue/status_text.h"
#include "catalogue/track_rows.h"
#include "json/replies.h"
#include "net/http_request.h"
#include "net/text_encoding.h"
#include "program/units.h"
#include "shell/gbk_text.h"
#include "text/gbk.h"

namespace catalogue {
namespace {

// The chart endpoint wants its token both as the csrf header and as a cookie.
constexpr std::string_view kToken = "QT7MZK2RWB";
constexpr std::string_view kCookiesBeforeToken =
    "_ga=WZ9.7.7145727859.7161915982; _gid=NU9.4.277225536.8626233263; _gat=1; kw_token=";

}  // namespace

void load_chart(shell::Runtime& ui, int bang_id, std::string_view req_id, shell::UnitRef view,
                std::function<void()> then) {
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
        if (tracks) append_track_rows(ui, view, *tracks, kChartRows);
        if (!reply.ok() || !tracks) show_list_status(ui, view, failure_text(url, reply.failure));
        if (then) then();
      }));
}

void load_charts(shell::Runtime& ui) {
  show_list_status(ui, shell::units::kChartSoaringList, shell::gbk(u8"正在加载…"));
  show_list_status(ui, shell::units::kChartDouyinList, shell::gbk(u8"正在加载…"));
  load_chart(
      ui, 93, "4b0b6b17-3c5a-88bf-7c60-1b8f7b9e2e40", shell::units::kChartSoaringList, [&ui] {
        load_chart(ui, 158, "2f5e1a92-a0d0-58cf-e3b4-4c1c3d6f9a34", shell::units::kChartDouyinList);
      });
}

}  // namespace catalogue
