#pragma once
// The desktop's entries of the tray menu (Show/Hide, Play/Pause, Previous,
// Next, Quit) and the tray icon's hover text: "Tunewell" and the now-playing line.
#include "shell/runtime.h"

namespace desktop {

// Menu groups: the window and player items first, Quit last; other parts of
// the program put theirs between.
inline constexpr int kTrayPlayerGroup = 0;
inline constexpr int kTrayQuitGroup = 100;

void add_tray_items(shell::Runtime& ui);
// The hover text for what plays now.
void update_tray_tip(shell::Runtime& ui);

}  // namespace desktop
