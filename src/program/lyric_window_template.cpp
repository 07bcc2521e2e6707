// The lyric window: one borderless strip whose grey background becomes
// see-through, so that only the current lyric line shows on the desktop.
#include "program/handler_ids.h"
#include "program/units.h"
#include "program/windows.h"
#include "shell/events.h"

// Each unit names only the properties it has; g++ 12 warns about every member a
// designated initializer leaves to its default, which is the point here.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace shell {
namespace {

using namespace units;

// The key colour: every pixel of it is made see-through, so the lyric text
// must be drawn in other colours.
constexpr std::uint32_t kKeyGrey = 0x808080;

WindowTemplate build() {
  WindowTemplate w{
      .id = kLyricWindowId,
      .unit = kLyricWindow.unit,
      .design_name = u8"歌词窗口",
      .caption = u8"歌词",
      .rect = {0, 0, 1000, 60},
      .back_color = kKeyGrey,
      .tool_window = true,
      .events = {{kWindowCreated, HandlerId::lyric_window_created},
                 {kWindowMoved, HandlerId::lyric_window_moved}},
  };
  w.units = {
      {.id = kLyricLabel.unit,
       .kind = UnitKind::label,
       .design_name = u8"标签_歌词显示",
       .rect = {0, 0, 1000, 60},
       .font = {u8"微软雅黑 Light", 29, 700},
       .text_color = 0x4FC3FF,
       .back_color = kKeyGrey,
       .outline_color = 0x0B1F4A,
       .align = Align::center,
       .text_style = TextStyle::outlined},
      {.id = kLyricWindowTimer.unit,
       .kind = UnitKind::timer,
       .design_name = u8"时钟1",
       .flags = 0,
       .events = {{kTimerTick, HandlerId::lyric_window_timer}}},
      {.id = kLyricFillTimer.unit,
       .kind = UnitKind::timer,
       .design_name = u8"时钟_填充",
       .flags = 0,
       .events = {{kTimerTick, HandlerId::lyric_fill_tick}}},
  };
  return w;
}

}  // namespace

const WindowTemplate& lyric_window_template() {
  static const WindowTemplate t = build();
  return t;
}

}  // namespace shell
