#include "program/lyric_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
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
constexpr const char* kKaraokeKey = "lyric.karaoke";
constexpr const char* kTranslationKey = "lyric.translation";
// Shifts beyond this are no shift a lyric needs.
constexpr long long kOffsetLimit = 600 * 1000;
// A translation's line is this much of the line above it, and a little gap.
constexpr double kSecondLineShare = 0.7;

// Tracks by what plays: a file by its path, a stream by its name (its
// address changes from one play to the next); nothing while nothing plays.
const std::string& offset_name(const core::NowPlaying& now) {
  static const std::string none;
  if (now.playback == core::Playback::stopped) return none;
  return now.source == core::TrackSource::local ? now.uri : now.title;
}

// The settings key of a track's shift: hashed, as a path may hold any
// character the settings file keeps out of keys.
std::string offset_key(const std::string& name) {
  if (name.empty()) return {};
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
  char key[40];
  std::snprintf(key, sizeof key, "lyric.offset.%016llx", static_cast<unsigned long long>(hash));
  return key;
}

}  // namespace

int lyric_line_height(int font_pixels, bool second_line) {
  const double line = double(kBaseHeight) * font_pixels / kBaseSize;
  return static_cast<int>(std::lround(second_line ? line * (1 + kSecondLineShare) : line));
}

void fit_lyric_window(Runtime& ui, bool second_line) {
  const int height = lyric_line_height(ui.font_pixel_size(kLyricLabel), second_line);
  if (height <= 0 || ui.number(kLyricLabel, Prop::height) == height) return;
  ui.set_number(kLyricLabel, Prop::height, height);
  ui.set_number(kLyricWindow, Prop::height, height);
}

void follow_lyric_offset(ProgramState& state, const platform::SettingsFile& settings) {
  // Asked every frame of the fill: nothing is built unless the track changed.
  const std::string& name = offset_name(state.core.now());
  if (name == state.lyric_look.offset_name) return;
  state.lyric_look.offset_name = name;
  const std::string key = offset_key(name);
  state.lyric_look.offset_key = key;
  state.lyric_look.offset_ms =
      key.empty() ? 0 : settings.number(key, 0, -kOffsetLimit, kOffsetLimit);
}

void shift_lyric_offset(ProgramState& state, platform::SettingsFile& settings, long long delta_ms) {
  follow_lyric_offset(state, settings);
  const std::string& key = state.lyric_look.offset_key;
  if (key.empty()) return;
  state.lyric_look.offset_ms =
      std::clamp(state.lyric_look.offset_ms + delta_ms, -kOffsetLimit, kOffsetLimit);
  settings.set_number(key, state.lyric_look.offset_ms);
}

LyricControls::LyricControls(Runtime& ui, platform::SettingsFile settings, ProgramState& state)
    : ui_(ui), settings_(std::move(settings)), state_(state) {}

void LyricControls::window_created() {
  locked_ = settings_.number(kLockedKey, 1, 0, 1) == 1;
  step_ =
      static_cast<int>(settings_.number(kFontStepKey, kLyricDefaultFontStep, 0, kStepCount - 1));
  shown_ = settings_.number(kShownKey, 1, 0, 1) == 1;
  state_.lyric_look.karaoke = settings_.number(kKaraokeKey, 1, 0, 1) == 1;
  state_.lyric_look.translation = settings_.number(kTranslationKey, 1, 0, 1) == 1;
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
    karaoke_item_ = ui_.add_tray_menu_item("", [this] { set_karaoke(!state_.lyric_look.karaoke); });
    translation_item_ =
        ui_.add_tray_menu_item("", [this] { set_translation(!state_.lyric_look.translation); });
    ui_.add_tray_menu_item(gbk(u8"歌词提前0.5秒"),
                           [this] { shift_lyric_offset(state_, settings_, kLyricShiftMs); });
    ui_.add_tray_menu_item(gbk(u8"歌词延后0.5秒"),
                           [this] { shift_lyric_offset(state_, settings_, -kLyricShiftMs); });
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

void LyricControls::set_karaoke(bool on) {
  state_.lyric_look.karaoke = on;
  settings_.set_number(kKaraokeKey, on ? 1 : 0);
  update_menu();
}

void LyricControls::set_translation(bool on) {
  state_.lyric_look.translation = on;
  settings_.set_number(kTranslationKey, on ? 1 : 0);
  update_menu();
}

void LyricControls::apply_font() {
  const int size = kLyricFontSizes[step_];
  // A second line keeps its room: the lyric follower gives or takes it.
  const bool second_line = ui_.number(kLyricLabel, Prop::height) >
                           lyric_line_height(ui_.font_pixel_size(kLyricLabel), false);
  const int height = lyric_line_height(size, second_line);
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
  ui_.set_tray_menu_text(karaoke_item_,
                         gbk(state_.lyric_look.karaoke ? u8"关闭逐字填充" : u8"开启逐字填充"));
  ui_.set_tray_menu_text(translation_item_,
                         gbk(state_.lyric_look.translation ? u8"隐藏歌词翻译" : u8"显示歌词翻译"));
}

}  // namespace shell
