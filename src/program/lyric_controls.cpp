#include "program/lyric_controls.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "program/units.h"
#include "program/window_handlers.h"
#include "shell/gbk_text.h"

namespace shell {
namespace {

using namespace units;

constexpr int kStepCount = static_cast<int>(std::size(kLyricFontSizes));
// The window's own line: its height grows with the font in this proportion.
constexpr int kBaseHeight = 60;
constexpr int kBaseSize = kLyricFontSizes[kLyricDefaultFontStep];
// Far outside any desktop: a stored place beyond it is damaged.
constexpr long long kPlaceLimit = 100000;

constexpr const char* kLockedKey = "lyric.locked";
constexpr const char* kFontStepKey = "lyric.font_step";
constexpr const char* kShownKey = "lyric.shown";
constexpr const char* kLeftKey = "lyric.left";
constexpr const char* kTopKey = "lyric.top";

}  // namespace

LyricControls::LyricControls(Runtime& ui, platform::SettingsFile settings)
    : ui_(ui), settings_(std::move(settings)) {}

void LyricControls::window_created() {
  locked_ = settings_.number(kLockedKey, 1, 0, 1) == 1;
  step_ =
      static_cast<int>(settings_.number(kFontStepKey, kLyricDefaultFontStep, 0, kStepCount - 1));
  shown_ = settings_.number(kShownKey, 1, 0, 1) == 1;
  apply_font();
  place();
  ui_.set_click_through(kLyricWindowId, locked_);
}

void LyricControls::started() {
  if (lock_item_ < 0) {
    lock_item_ = ui_.add_tray_menu_item("", [this] { set_locked(!locked_); });
    ui_.add_tray_menu_item(gbk(u8"放大歌词字体"), [this] { step_font(1); });
    ui_.add_tray_menu_item(gbk(u8"缩小歌词字体"), [this] { step_font(-1); });
    show_item_ = ui_.add_tray_menu_item("", [this] { set_shown(!shown_); });
  }
  update_menu();
  if (!shown_) ui_.set_flag(kLyricWindow, Prop::visible, false);
}

void LyricControls::window_moved() {
  if (!placing_ && !locked_) user_moved_ = true;
}

void LyricControls::moves_settled() {
  if (!user_moved_ || !ui_.can_place_windows()) return;
  user_moved_ = false;
  settings_.set_number(kLeftKey, ui_.number(kLyricWindow, Prop::left));
  settings_.set_number(kTopKey, ui_.number(kLyricWindow, Prop::top));
}

void LyricControls::set_locked(bool locked) {
  locked_ = locked;
  ui_.set_click_through(kLyricWindowId, locked_);
  settings_.set_number(kLockedKey, locked_ ? 1 : 0);
  update_menu();
}

void LyricControls::step_font(int delta) {
  const int step = std::clamp(step_ + delta, 0, kStepCount - 1);
  if (step == step_) return;
  step_ = step;
  apply_font();
  settings_.set_number(kFontStepKey, step_);
}

void LyricControls::set_shown(bool shown) {
  shown_ = shown;
  ui_.set_flag(kLyricWindow, Prop::visible, shown_);
  settings_.set_number(kShownKey, shown_ ? 1 : 0);
  update_menu();
}

void LyricControls::apply_font() {
  const int size = kLyricFontSizes[step_];
  const int height = static_cast<int>(std::lround(double(kBaseHeight) * size / kBaseSize));
  ui_.set_font_pixel_size(kLyricLabel, size);
  ui_.set_number(kLyricLabel, Prop::height, height);
  ui_.set_number(kLyricWindow, Prop::height, height);
}

void LyricControls::place() {
  placing_ = true;
  const long long none = kPlaceLimit + 1;
  const long long left = settings_.number(kLeftKey, none, -kPlaceLimit, kPlaceLimit);
  const long long top = settings_.number(kTopKey, none, -kPlaceLimit, kPlaceLimit);
  if (left != none && top != none) {
    ui_.set_number(kLyricWindow, Prop::left, left);
    ui_.set_number(kLyricWindow, Prop::top, top);
    // A place on a screen that is gone would leave the window out of reach.
    ui_.keep_on_screen(kLyricWindowId);
  } else {
    ui_.set_number(
        kLyricWindow, Prop::top,
        ui_.number(kMainWindow, Prop::top) + ui_.number(kMainWindow, Prop::height) + kLyricGap);
  }
  placing_ = false;
}

void LyricControls::update_menu() {
  ui_.set_tray_menu_text(lock_item_, locked_ ? gbk(u8"解锁桌面歌词") : gbk(u8"锁定桌面歌词"));
  ui_.set_tray_menu_text(show_item_, shown_ ? gbk(u8"隐藏桌面歌词") : gbk(u8"显示桌面歌词"));
}

}  // namespace shell
