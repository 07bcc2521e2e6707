#pragma once
// Event ids of the binding format and the arguments a handler receives.
#include <optional>

namespace shell {

// An event's number means something only within its family (0 is a window's
// created, a timer's tick, a button's click...), so each family is a type of
// its own and ids of different families never compare equal.
enum class CommonEvent : int {};  // every visible unit
enum class WindowEvent : int {};
enum class TimerEvent : int {};
enum class ButtonEvent : int {};  // push and picture buttons
enum class EditEvent : int {};
enum class ListEvent : int {};  // list box
enum class BarEvent : int {};   // slim bar
enum class MenuEvent : int {};  // menu item
enum class TabEvent : int {};   // tab and page control

inline constexpr CommonEvent kLeftDown{-1};
inline constexpr CommonEvent kLeftUp{-2};
inline constexpr CommonEvent kDoubleClick{-3};
inline constexpr CommonEvent kRightDown{-4};
inline constexpr CommonEvent kRightUp{-5};
inline constexpr CommonEvent kMouseMove{-6};
inline constexpr CommonEvent kFocusIn{-7};
inline constexpr CommonEvent kFocusOut{-8};
inline constexpr CommonEvent kKeyDown{-9};
inline constexpr CommonEvent kKeyUp{-10};
inline constexpr CommonEvent kCharTyped{-11};
inline constexpr CommonEvent kWheel{-12};

inline constexpr WindowEvent kWindowCreated{0};
inline constexpr WindowEvent kWindowMayClose{1};
inline constexpr WindowEvent kWindowMoved{3};
inline constexpr WindowEvent kWindowResized{4};
inline constexpr WindowEvent kWindowTray{9};  // argument: 1 left up, 2 double-click, 3 right up
inline constexpr TimerEvent kTimerTick{0};
inline constexpr ButtonEvent kButtonClicked{0};
inline constexpr EditEvent kEditChanged{0};
inline constexpr ListEvent kListItemDoubleClicked{1};
inline constexpr ListEvent kListScrolledToEnd{2};  // a list view scrolled to its last row
inline constexpr BarEvent kBarPositionChanged{0};
inline constexpr MenuEvent kMenuSelected{0};
inline constexpr TabEvent kTabClicked{0};  // argument: the page clicked, in `a`

// Any one event id: its family and its number.
class EventId {
 public:
  constexpr EventId(CommonEvent e) : EventId(Family::common, e) {}
  constexpr EventId(WindowEvent e) : EventId(Family::window, e) {}
  constexpr EventId(TimerEvent e) : EventId(Family::timer, e) {}
  constexpr EventId(ButtonEvent e) : EventId(Family::button, e) {}
  constexpr EventId(EditEvent e) : EventId(Family::edit, e) {}
  constexpr EventId(ListEvent e) : EventId(Family::list, e) {}
  constexpr EventId(BarEvent e) : EventId(Family::bar, e) {}
  constexpr EventId(MenuEvent e) : EventId(Family::menu, e) {}
  constexpr EventId(TabEvent e) : EventId(Family::tab, e) {}
  constexpr bool operator==(const EventId&) const = default;

 private:
  enum class Family { common, window, timer, button, edit, list, bar, menu, tab };
  template <class E>
  constexpr EventId(Family family, E e) : family_(family), number_(static_cast<int>(e)) {}
  Family family_;
  int number_;
};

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
