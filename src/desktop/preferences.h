#pragma once
// The preferences window, from the tray menu, the top bar's menu and Ctrl+,:
// the addresses of the catalogue, chart and lyric services, the music folder
// downloads go to, the desktop lyric's size, fill and translation, and track
// notifications. Kept in the program's own
// settings file (the music folder in 列表.ini, as always); an address set in
// the environment wins and shows as such.
#include "program/program_state.h"
#include "shell/runtime.h"

namespace desktop {

// Shows the window (brought forward when it is open already). It closes by
// itself: OK saves, Cancel and Esc leave everything as it was.
void open_preferences(shell::Runtime& ui, shell::ProgramState& state);
// The top bar's right-click menu with the preferences; once, after the main
// window stands.
void install_top_bar_menu(shell::Runtime& ui, shell::ProgramState& state);

}  // namespace desktop
