#pragma once
// Track resolution, the play queue and online play.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "net/http_request.h"
#include "program/program_state.h"
#include "shell/runtime.h"

namespace catalogue {

// The play link of a track, or "" with why: `cut` for a reply without a link
// (any link that is not http(s) counts as none).
struct PlayLink {
  std::string link;
  net::Failure failure = net::Failure::none;
};

// The play link of track `rid` from the catalogue service. Worker threads
// only: waits for the request.
PlayLink fetch_play_link(std::string_view rid);

// fetch_play_link on a worker; returns at once. `done(link, failure)` runs on
// the window thread with the link (also kept in `state.play_link`).
void resolve_play_link(shell::Runtime& ui, shell::ProgramState& state, std::string_view rid,
                       std::function<void(std::string link, net::Failure failure)> done);

// The common tail of playing an opened online track whose row is selected in
// `source` (the play queue or a tab list): play, lyric, picture, bars, timers,
// now-playing text, state "暂停".
void start_online_playback(shell::Runtime& ui, shell::ProgramState& state, shell::UnitRef source);

// Resolves and opens the link of `rid` for the play intent `ticket`, then
// `done(opened, failure)` says whether the track can play (`failure` says why
// not). `done` never runs when the intent was superseded meanwhile: then
// nothing is opened, or what was opened is closed, never played. A missing
// link closes what played.
void open_link_of(shell::Runtime& ui, shell::ProgramState& state, std::string_view rid,
                  std::uint64_t ticket, std::function<void(bool, net::Failure)> done);

// Copies the selected row of tab list `source` to the end of the play queue
// (its title is song " - " singer) and shows the queue's page. Nothing
// without a selected row. Plays nothing.
void add_to_play_queue(shell::Runtime& ui, shell::ProgramState& state, shell::UnitRef source);

// Puts `track` at the end of the core's play queue and of the queue list.
void enqueue(shell::Runtime& ui, shell::ProgramState& state, core::QueuedTrack track);

// "从列表中删除" and the Delete key on the queue: the selected row leaves the
// queue (a track that plays from it plays on). Nothing without a selection.
void remove_queued_row(shell::Runtime& ui, shell::ProgramState& state);
// Right button on the queue: its menu, over a selected row.
void queue_list_popup(shell::Runtime& ui);

// Plays the queue's current row: resolves cell 0, opens the link, then plays
// it as `start_online_playback` does. Callers select the row first (with none,
// the link of an empty id is asked for and nothing plays). A row that cannot
// play says "无法播放：" and the next row is tried; after a whole pass, or when
// the service is unreachable (said so), the play timer stops and nothing more
// is asked for. Returns at once; `started` runs once a track has started. A
// newer play intent meanwhile ends it without playing (intents.h).
void play_queue_row(shell::Runtime& ui, shell::ProgramState& state,
                    std::function<void()> started = {});

// `play_queue_row` when a queue row is selected, then the pause button shows.
void play_online_row(shell::Runtime& ui, shell::ProgramState& state);

// Double-click on the queue: the cover first, then `play_online_row`.
void queue_double_click(shell::Runtime& ui, shell::ProgramState& state);

// "试听": plays the selected row of the current tab list without queueing it.
void listen_now(shell::Runtime& ui, shell::ProgramState& state);

// Asks for the picture at `url` (JPEG or PNG, read with `read_url_bytes`) and
// returns at once; when it comes, it shows in the cover picture box (an empty
// or non-http(s) URL, a failed read or a bad picture clears it), then `then`
// runs. Nothing happens when the play intent `ticket` (when given) was
// superseded meanwhile.
void show_cover(shell::Runtime& ui, shell::ProgramState& state, std::string_view url,
                std::optional<std::uint64_t> ticket = std::nullopt,
                std::function<void()> then = {});

}  // namespace catalogue
