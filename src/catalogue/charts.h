#pragma once
// The two Kuwo chart lists, loaded at start-up; one that failed is asked
// again when its tab is clicked.
#include <functional>
#include <string>
#include <string_view>

#include "program/program_state.h"
#include "shell/runtime.h"

namespace catalogue {

// The most rows a chart shows: the request asks for one page of 80.
inline constexpr int kChartRows = 80;

// One chart request with the fixed csrf header and cookie text; returns at
// once. When the reply comes, `view` holds up to 80 rows in reply order, or one
// status row that says why the chart failed (service unreachable, reply
// unreadable); then `then` runs, told whether any row was shown.
void load_chart(shell::Runtime& ui, int bang_id, std::string_view req_id, shell::UnitRef view,
                std::function<void(bool shown)> then = {});

// Both charts, "酷我飙升榜" (93, 超级列表框4) and then "抖音热歌榜" (158, 超级列表框3),
// each list reading "正在加载…" until its reply. The second is asked for once
// the first has come, as the service has always seen them.
void load_charts(shell::Runtime& ui, shell::ProgramState& state);

// A click on tab `page`: a chart on it that failed (or came back empty) is
// asked for again; one loading or shown is left as it is.
void chart_tab_clicked(shell::Runtime& ui, shell::ProgramState& state, int page);

}  // namespace catalogue
