#pragma once
// The session remembered across restarts in session.conf beside 列表.ini: the
// play queue, the last track and its position, the main window's place and
// compact width, whether the lyric window shows, and the current tabs. A
// restored track waits paused where it was left; it never plays by itself.
#include <cstddef>
#include <string>

#include "desktop/key_value_file.h"
#include "program/program_state.h"
#include "shell/runtime.h"

namespace desktop {

// The file: program folder + "/session.conf" (GBK path).
std::string session_file_path();

// The largest session file read: room for the longest play queue the program
// keeps (core::kMostQueued rows) with long titles and addresses.
inline constexpr std::size_t kSessionFileLimit = 64 << 20;

// The session file's entries; nothing when there is none. A file that cannot
// be read whole (too large, unreadable) is put aside as "session.conf.bad",
// never overwritten by the session written next.
KeyValues read_session_file();

// What the window and the player hold now, as the file's entries.
KeyValues current_session(shell::Runtime& ui, const shell::ProgramState& state, int full_width);
// Puts back what `session` holds into the freshly started window.
void restore_session(shell::Runtime& ui, shell::ProgramState& state, const KeyValues& session);

}  // namespace desktop
