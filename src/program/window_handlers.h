#pragma once
// The windows' own handlers: start-up, hiding into the tray and restoring,
// closing, the compact/full width toggle, drag-anywhere, the search box's
// focus colour and content-changed reset, and the lyric window's colour-key
// transparency, placement and controls (lyric_controls.h).
#include "program/program_state.h"
#include "shell/runtime.h"

namespace shell {

void register_window_handlers(Runtime& ui, ProgramState& state);

// The main window's full and compact widths.
inline constexpr int kFullWidth = 872;
inline constexpr int kCompactWidth = 272;
// The lyric window stands this far below the main window.
inline constexpr int kLyricGap = 10;
// The transparency is applied again this long after the lyric window moved.
inline constexpr int kLyricRekeyMs = 200;

}  // namespace shell
