#pragma once
// Window templates as data. A template lists the window and every unit in it:
// id, kind, design name, rectangle, parent, page, flags, event bindings and the
// kind's initial properties. The runtime's one builder turns a template into a
// window; nothing else knows how a window is put together. No Qt here.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "shell/artwork.h"
#include "shell/events.h"
#include "shell/handler_id.h"
#include "shell/unit_ref.h"

namespace shell {

// The kind code as stored in the template: the high half names the support
// library, the low half the kind within it.
enum class UnitKind : std::uint32_t {
  window = 0x10001,
  menu_item = 0x10003,
  edit_box = 0x10005,
  picture_box = 0x10006,
  label = 0x1000A,
  push_button = 0x1000B,
  list_box = 0x1000F,
  tab_control = 0x10015,
  common_dialog = 0x1001F,
  timer = 0x10020,
  picture_button = 0x1002D,
  list_view = 0x20004,
  transparent_label = 0x20005,
  slim_bar = 0x30001,
  media_player = 0x40006,
  page_control = 0x80002,
};

// Unit flags.
inline constexpr std::uint32_t kUnitVisible = 1;
inline constexpr std::uint32_t kUnitDisabled = 2;
inline constexpr std::uint32_t kUnitTabStop = 4;

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  constexpr bool operator==(const Rect&) const = default;
};

struct Binding {
  EventId event;
  HandlerId handler;
};

enum class Align { left, center, right };

// Fonts name the design's family; the builder maps it to the desktop's CJK font.
struct FontChoice {
  std::u8string_view family;
  int pixel_size = 0;  // 0: the default size
  int weight = 400;
};

struct Column {
  std::u8string_view caption;
  int width = 0;  // 0: hidden
  Align align = Align::left;
};

// How a label draws its text.
enum class TextStyle {
  plain,
  top_bar_button,  // hover highlight, for the "-" and "X" labels
  outlined,        // hard outline, clean against a colour key
};

enum class SlimSkin { seek, progress, volume };

struct UnitTemplate {
  UnitId id = 0;
  UnitKind kind = UnitKind::label;
  std::u8string_view design_name;
  Rect rect;
  UnitId parent = 0;  // 0: the window itself
  int page = -1;      // page of a tab or page control parent
  std::uint32_t flags = kUnitVisible;
  std::vector<Binding> events;

  // The kind's own initial properties; each kind reads the ones it has.
  std::u8string_view caption;
  FontChoice font;
  std::optional<std::uint32_t> text_color;
  std::optional<std::uint32_t> back_color;  // none: transparent
  std::optional<std::uint32_t> outline_color;
  Align align = Align::left;
  TextStyle text_style = TextStyle::plain;
  Artwork picture = Artwork::none;          // picture box, picture button
  Artwork picture_pressed = Artwork::none;  // two-state picture button when pressed
  Artwork placeholder = Artwork::none;      // picture box without a picture
  bool two_state = false;
  std::vector<Column> columns;            // list view
  std::u8string_view empty_hint;          // list view, list box: shown while it is empty
  std::vector<std::u8string_view> pages;  // tab and page control
  std::u8string_view filter;              // common dialog
  long long minimum = 0;                  // slim bar
  long long maximum = 100;
  long long position = 0;
  SlimSkin skin = SlimSkin::seek;
  int menu_level = 0;      // menu item: 0 a popup menu, 1 an item of the one before
  bool separator = false;  // menu item drawn as a line (caption "-")
};

struct WindowTemplate {
  WindowId id = 0;
  UnitId unit = 0;  // the window unit itself
  std::u8string_view design_name;
  std::u8string_view caption;
  Rect rect;  // stored position; the window is centred on the screen when built
  std::uint32_t back_color = 0xFFFFFF;
  Artwork icon = Artwork::none;
  bool tool_window = false;  // no taskbar entry, kept above the others
  std::vector<Binding> events;
  std::vector<UnitTemplate> units;  // template order: the first lies on top
};

// The handler bound to `event` in `bindings`, if any.
std::optional<HandlerId> bound_handler(const std::vector<Binding>& bindings, EventId event);

}  // namespace shell
