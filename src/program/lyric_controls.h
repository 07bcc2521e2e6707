#pragma once
// The desktop lyric's controls, from the tray icon's menu: locked (the
// default: every click goes through the lyric window to what lies below) or
// unlocked (it can be dragged anywhere, and the place it is dragged to is
// remembered), a larger or smaller line in a few steps, and shown or hidden.
// The line can fill as it is sung (karaoke) and show its translation under
// it, and each track's lyric can be shifted earlier or later. All of it is
// kept in the program's own settings file.
#include "platform/settings_file.h"
#include "program/program_state.h"
#include "shell/runtime.h"

namespace shell {

// The line's pixel size at each font step, smallest first; the window's own
// size (29) is the default.
inline constexpr int kLyricFontSizes[] = {21, 25, 29, 34, 40, 46};
inline constexpr int kLyricDefaultFontStep = 2;

// The step of one shift of a track's lyric, in ms.
inline constexpr long long kLyricShiftMs = 500;
// The line's height in the lyric window at `font_pixels`, with room for a
// second line (a translation) or without.
int lyric_line_height(int font_pixels, bool second_line);
// Fits the lyric label and window to the font and to a second line.
void fit_lyric_window(Runtime& ui, bool second_line);

// The shift remembered for what plays now (0 when none), read into
// `state.lyric_look` when the track changed since the last call.
void follow_lyric_offset(ProgramState& state, const platform::SettingsFile& settings);
// Shifts the playing track's lyric by `delta_ms` (positive: sooner) and
// remembers it for that track; nothing while nothing plays.
void shift_lyric_offset(ProgramState& state, platform::SettingsFile& settings, long long delta_ms);

class LyricControls {
 public:
  LyricControls(Runtime& ui, platform::SettingsFile settings, ProgramState& state);

  // The lyric window was made: its font, lock and place as remembered (below
  // the main window when it has never been dragged).
  void window_created();
  // Start-up is done: the tray menu is built, the window hidden if it was.
  void started();
  // The lyric window moved; `settled` once no move followed for a while: a
  // place the user dragged it to is remembered then.
  void window_moved();
  void moves_settled();

  void set_locked(bool locked);
  bool locked() const { return locked_; }
  void step_font(int delta);
  int font_step() const { return step_; }
  void set_shown(bool shown);
  bool shown() const { return shown_; }
  void set_karaoke(bool on);
  void set_translation(bool on);

 private:
  void apply_font();
  void place();
  void update_menu();

  Runtime& ui_;
  platform::SettingsFile settings_;
  ProgramState& state_;
  bool locked_ = true;
  int step_ = kLyricDefaultFontStep;
  bool shown_ = true;
  bool placing_ = false;     // the program's own moves are not the user's
  bool user_moved_ = false;  // dragged since the place was last remembered
  int lock_item_ = -1;       // tray menu items whose captions follow the state
  int show_item_ = -1;
  int karaoke_item_ = -1;
  int translation_item_ = -1;
};

}  // namespace shell
