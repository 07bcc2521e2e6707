#pragma once
// Event numbers of the binding format and the arguments a handler receives.
#include <optional>

namespace shell {

// Common events of every visible unit.
inline constexpr int kLeftDown = -1;
inline constexpr int kLeftUp = -2;
inline constexpr int kDoubleClick = -3;
inline constexpr int kRightDown = -4;
inline constexpr int kRightUp = -5;
inline constexpr int kMouseMove = -6;
inline constexpr int kFocusIn = -7;
inline constexpr int kFocusOut = -8;
inline constexpr int kKeyDown = -9;
inline constexpr int kKeyUp = -10;
inline constexpr int kCharTyped = -11;
inline constexpr int kWheel = -12;

// Unit-specific events (the number's meaning depends on the unit's kind).
inline constexpr int kWindowCreated = 0;
inline constexpr int kWindowMayClose = 1;
inline constexpr int kWindowMoved = 3;
inline constexpr int kWindowResized = 4;
inline constexpr int kWindowTray = 9;  // argument: 1 left up, 2 double-click, 3 right up
inline constexpr int kTimerTick = 0;
inline constexpr int kButtonClicked = 0;
inline constexpr int kEditChanged = 0;
inline constexpr int kListItemDoubleClicked = 1;
inline constexpr int kBarPositionChanged = 0;
inline constexpr int kMenuSelected = 0;

// Key state bits of mouse and key events.
inline constexpr int kCtrlHeld = 1;
inline constexpr int kShiftHeld = 2;
inline constexpr int kAltHeld = 4;

// Windows virtual key code of Enter, as key events report it.
inline constexpr int kKeyEnter = 13;

// Arguments by event: mouse events (x, y, key state) with x and y relative to
// the unit; key events (key code, key state); character (code); wheel
// (notches, key state); tray (argument in `a`).
struct EventArgs {
  int a = 0;
  int b = 0;
  int c = 0;
};

// A handler returns nothing, or a value; for may-close, false cancels the close.
using HandlerResult = std::optional<bool>;

}  // namespace shell
