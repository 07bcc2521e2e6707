#pragma once
// One-line failure texts, shown where the user looks: the now-playing label of
// the main window, or the list a chart failed to fill. Texts are GBK.
#include <string>
#include <string_view>

#include "core/core.h"
#include "net/http_request.h"
#include "program/program_state.h"
#include "shell/runtime.h"

namespace catalogue {

// "无法连接服务：" + the host of `url`.
std::string unreachable_text(std::string_view url);
// "无法读取回复：" + the host of `url`.
std::string unreadable_text(std::string_view url);
// "证书无效：" + the host of `url`: its certificate is not trusted.
std::string untrusted_text(std::string_view url);
// "回复过大：" + the host of `url`: the reply was larger than its kind may be.
std::string too_large_text(std::string_view url);
// "没有找到：" + `keyword`.
std::string not_found_text(std::string_view keyword);
// "无法播放：" + `name`.
std::string cannot_play_text(std::string_view name);

// The text for a request to `url` that failed with `failure`, or for a reply
// that could not be read when it did not fail.
std::string failure_text(std::string_view url, net::Failure failure);

// Tells `text` in the now-playing label: an outcome (a failure, nothing
// found, a download's progress) that stays until the next one replaces it or
// a success takes the line back to what plays.
void show_status(shell::Runtime& ui, shell::ProgramState& state, std::string_view text);
// A success: the label, while it still tells an outcome, shows what plays.
void clear_status(shell::Runtime& ui, shell::ProgramState& state);
// What plays, as the now-playing label says it: "正在播放：" or "暂停播放："
// and the title; nothing while nothing plays.
std::string now_playing_line(const core::Core& core);

// A status row of a track list: only the song cell holds text, so it is no
// track (see is_status_row). Clears the list first.
void show_list_status(shell::Runtime& ui, shell::UnitRef view, std::string_view text);
bool is_status_row(const shell::Runtime& ui, shell::UnitRef view, int row);
// A status row below the rows a list holds, and its removal (when the last
// row is one).
void add_list_status(shell::Runtime& ui, shell::UnitRef view, std::string_view text);
void remove_trailing_status(shell::Runtime& ui, shell::UnitRef view);

}  // namespace catalogue
