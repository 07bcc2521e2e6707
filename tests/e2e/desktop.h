#pragma once
// The desktop as a user meets it, seen and driven from outside the player: the X
// display (xdotool, xwininfo, ImageMagick's import, the clipboard), the sound
// server's streams (pactl) and polling with deadlines. Every call blocks until
// it is done, bounded by a time-out of its own.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;
using Millis = std::chrono::milliseconds;

struct Point {
  int x = 0;
  int y = 0;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  constexpr Point centre() const { return {x + width / 2, y + height / 2}; }
};

using WindowId = unsigned long;

// Runs `command` through /bin/sh, at most `limit`; its exit status (-1 when it
// could not run or was stopped by the limit) and, when given, its standard output.
int run_command(const std::string& command, std::string* output = nullptr, Millis limit = 20s);
// `text` as one single-quoted shell word.
std::string shell_word(const std::string& text);

// Calls `done` every `step` until it answers true or `limit` has passed; whether it did.
bool poll_until(const std::function<bool()>& done, Millis limit, Millis step = 50ms);

// True under CI=true: a test whose display or sound server is missing must fail there.
bool in_ci();
// Whether the X display of DISPLAY answers; `why` says what is missing.
bool display_up(std::string& why);
// Whether the sound server answers pactl; `why` says what is missing.
bool sound_server_up(std::string& why);
// The area of the status-area host (trayer) that holds the tray icons, if one runs.
std::optional<Rect> tray_area();
// Where process `pid` shows its tray icon inside that area, if it does.
std::optional<Rect> tray_icon_of(pid_t pid);

// Viewable top-level windows of process `pid` whose name matches the regular
// expression `name` (xdotool's syntax).
std::vector<WindowId> find_windows(pid_t pid, const std::string& name);
// Screen position and size of a window.
std::optional<Rect> window_rect(WindowId id);
// Whether the window is mapped and viewable.
bool window_viewable(WindowId id);
// The size of the screen.
std::optional<Rect> screen_rect();

// Pointer and keyboard, as a user would: screen coordinates.
void click(Point at, int button = 1);
void double_click(Point at);
// Key names as xdotool knows them ("Return", "ctrl+a", "Down").
void press_keys(const std::string& keys);
// Presses the keys that type `text`, one key (with Shift where needed) per
// character: for tests of the keys themselves. Letters, digits, space and a
// few signs only; false (nothing pressed) for any other character.
bool type_keys(const std::string& text);
// Enters UTF-8 `text` into the focused control as a paste: the text goes on
// the X clipboard, Ctrl+V is pressed, and the call returns once a program has
// taken the text from the clipboard (true) or `limit` has passed (false).
// Text keeps every character, where typing it would remap keys under load.
bool paste_text(const std::string& text, Millis limit = 10s);

// One playback stream of the sound server.
struct SinkInput {
  int index = -1;
  bool corked = false;
  pid_t pid = -1;
  int volume_percent = -1;  // the stream's own volume, as the sound server shows it
};
std::vector<SinkInput> sink_inputs();
// The streams that process `pid` holds.
std::vector<SinkInput> sink_inputs_of(pid_t pid);

// The volume of process `pid`'s first stream in percent (-1 without one).
int stream_volume_percent(pid_t pid);
// The default sink's volume in percent, as the sound server reports it (-1 when unknown).
int sink_volume_percent();

// What the real playerctl answers about the player named tunewell, without the
// trailing line break; and its position in seconds.
std::string playerctl(const std::string& args);
double player_position();

// An RGB picture of the screen or of one window.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3 bytes, row by row
  // Pixels inside `area` (picture coordinates) for which `match(r, g, b)` is true.
  int count(const Rect& area, const std::function<bool(int, int, int)>& match) const;
};
// Captures window `id` (0: the whole screen), also saved as PNG into `png` when given.
std::optional<Picture> capture(WindowId id, const std::filesystem::path& png = {});

// Files that process `pid` has open (the targets of /proc/PID/fd).
std::vector<std::filesystem::path> open_files(pid_t pid);

}  // namespace e2e
