#pragma once
// Track resolution, the play queue and online play.
#include <string>
#include <string_view>

#include "net/http_request.h"
#include "program/program_state.h"
#include "shell/runtime.h"

namespace catalogue {

// The play link of track `rid` from the catalogue service; "" on any failure
// and for any link that is not http(s),
// and then `*failure` (when given) says why: `cut` for a reply without a link.
// Any thread; waits for the request.
std::string fetch_play_link(std::string_view rid, net::Failure* failure = nullptr);

// fetch_play_link, the link also kept in `state.play_link`.
std::string resolve_play_link(shell::Runtime& ui, shell::ProgramState& state, std::string_view rid,
                              net::Failure* failure = nullptr);

// The common tail of playing an opened online track whose row is selected in
// `source` (the play queue or a tab list): play, lyric, picture, bars, timers,
// now-playing text, state "暂停".
void start_online_playback(shell::Runtime& ui, shell::ProgramState& state, shell::UnitRef source);

// Copies the selected row of tab list `source` to the end of the play queue
// (cell 1 becomes song " - " singer) and shows the queue's page. Nothing
// without a selected row. Plays nothing.
void add_to_play_queue(shell::Runtime& ui, shell::UnitRef source);

// Plays the queue's current row: resolves cell 0, opens the link, then
// `start_online_playback`. Callers select the row first (with none, the link
// of an empty id is asked for and nothing plays). A row that cannot play says
// "无法播放：" and the next row is tried; after a whole pass, or when the
// service is unreachable (said so), the play timer stops and nothing more is
// asked for. Returns whether a track started. Waits for the requests; a newer
// play intent meanwhile ends it without playing (intents.h).
bool play_queue_row(shell::Runtime& ui, shell::ProgramState& state);

// `play_queue_row` when a queue row is selected, then the pause button shows.
void play_online_row(shell::Runtime& ui, shell::ProgramState& state);

// Double-click on the queue: the cover first, then `play_online_row`.
void queue_double_click(shell::Runtime& ui, shell::ProgramState& state);

// "试听": plays the selected row of the current tab list without queueing it.
void listen_now(shell::Runtime& ui, shell::ProgramState& state);

// Shows the picture at `url` (JPEG or PNG, read with `read_url_bytes`) in the
// cover picture box; an empty or non-http(s) URL (the transfer takes only
// those), a failed read or a bad picture clears it.
void show_cover(shell::Runtime& ui, std::string_view url);

}  // namespace catalogue
