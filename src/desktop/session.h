#pragma once
// The session remembered across restarts in session.conf beside 列表.ini: the
// play queue, the last track and its position, the main window's place and
// compact width, whether the lyric window shows, and the current tabs. A
// restored track waits paused where it was left; it never plays by itself.
#include <string>

#include "desktop/key_value_file.h"
#include "program/program_state.h"
#include "shell/runtime.h"

namespace desktop {

// The file: program folder + "/session.conf" (GBK path).
std::string session_file_path();

// What the window and the player hold now, as the file's entries.
KeyValues current_session(shell::Runtime& ui, const shell::ProgramState& state, int full_width);
// Puts back what `session` holds into the freshly started window.
void restore_session(shell::Runtime& ui, shell::ProgramState& state, const KeyValues& session);

}  // namespace desktop
