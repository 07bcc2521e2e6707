#pragma once
// The runtime the handlers use: windows built from their templates, controls
// read and written by (window, unit) and property, unit commands, handler
// binding and event dispatch. Qt stays inside the runtime's .cpp files; this
// header is all that the handler layers see. Everything runs on the one UI
// thread; every call returns when the control has been updated.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "media/media_engine.h"
#include "shell/events.h"
#include "shell/handler_id.h"
#include "shell/unit_ref.h"

namespace platform {
class Dialogs;
}

namespace media {
class MediaPlayer;
}  // namespace media

namespace shell {

struct WindowTemplate;

// Properties by meaning. Which kinds have which property is stated per entry;
// reading a property a unit lacks gives the empty value (0, false, "").
enum class Prop {
  left,      // number, pixels relative to the parent (window: screen position)
  top,       // number
  width,     // number
  height,    // number
  visible,   // flag
  disabled,  // flag
  // text: window title, label and button caption, edit box content, menu item caption
  caption,
  text_color,     // number 0xRRGGBB: labels, edit box
  back_color,     // number 0xRRGGBB: window, labels
  interval,       // number, timer interval in ms; 0 stops the timer
  position,       // number, slim bar position (clamped; a real change raises event 0)
  minimum,        // number, slim bar minimum (accepted only below the maximum)
  maximum,        // number, slim bar maximum (accepted only above the minimum)
  pressed,        // flag, two-state picture button
  drag_anywhere,  // flag, window
  icon,           // bytes (PNG), window icon
  picture,        // bytes (JPEG or PNG) of a picture box; undecodable or empty clears it
  // number: tab or page control's current page; list box's selected entry;
  // list view's current (selected) row. 0-based, -1 = none.
  current_index,
  file_name,       // text, common dialog: the file chosen last (kept after a cancel)
  initial_folder,  // text, common dialog
  filter,          // text, common dialog
  edit_attribute,  // number, the edit box's second display attribute (reset on focus)
  minimized,       // flag, window: shown as an icon on the taskbar
};

using Handler = std::function<HandlerResult(const EventArgs&)>;
// Makes the engine of each media player component.
using MediaEngineMaker = std::function<std::unique_ptr<media::MediaEngine>()>;

class Runtime {
 public:
  // Builds nothing yet; `dialogs` serves every dialog and message box, the
  // runtime error box included. Media players play through engines of
  // `make_engine`. Windows need a live shell::Application.
  explicit Runtime(platform::Dialogs& dialogs,
                   MediaEngineMaker make_engine = media::make_gstreamer_engine);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // --- handlers and events
  void bind(HandlerId id, Handler handler);
  // Runs the routine registered for `id` (nothing when none is registered).
  HandlerResult invoke(HandlerId id, const EventArgs& args = {});
  // Dispatches an event to `unit` exactly as a real one would be dispatched:
  // the bound handler runs, or nothing happens when the event is unbound.
  HandlerResult raise(UnitRef unit, EventId event, const EventArgs& args = {});

  // --- windows
  // Makes `window_template` known to load_window under its id. The template is
  // kept by reference: it must outlive the runtime.
  void add_window_template(const WindowTemplate& window_template);
  // Builds the window from its template (units, parents, hidden pages, created
  // → moved → resized) and shows it; a window that exists already is shown.
  // False when the template is unknown or no shell::Application is running.
  bool load_window(WindowId window, WindowId owner = 0);
  // Destroys the window (and the windows it owns) from the message loop.
  void destroy_window(WindowId window);
  bool window_exists(WindowId window) const;
  // Tray icon (id 100) with the image bytes and tip; empty bytes remove it.
  void set_tray_icon(WindowId window, const std::string& icon_bytes, std::string_view tip);
  bool tray_icon_shown() const;
  // The tray icon's hover text (GBK) whenever the window gives it none, and
  // the text it shows now.
  void set_tray_tip(std::string_view tip);
  std::string tray_tip() const;
  // False where the desktop has no status area: hiding into the tray would
  // leave the window unreachable, so callers minimise instead.
  bool tray_available() const;
  // Colour-key transparency: every pixel of `key_color` (0xRRGGBB) in the
  // window becomes see-through and lets clicks through to the window below,
  // following the window's content as it changes. A negative key turns it off.
  void set_color_key(WindowId window, long long key_color);
  // Runs the message loop until the last window is gone; returns 0.
  int run();

  // --- desktop windows (desktop_windows.cpp)
  // Every click on the window goes through to what lies below (true); or the
  // window takes the clicks on what it shows (false, the default).
  void set_click_through(WindowId window, bool on);
  bool click_through(WindowId window) const;
  // False where the window system places windows itself and ignores the
  // program's positions (Wayland).
  bool can_place_windows() const;
  // Moves the window, when no screen shows any of it, onto the nearest screen.
  void keep_on_screen(WindowId window);
  // The pixel size of a unit's font (labels); 0 for a unit without one.
  int font_pixel_size(UnitRef unit) const;
  void set_font_pixel_size(UnitRef unit, int pixels);

  // The karaoke fill of an outlined label: `words` (GBK) are its line's
  // pieces in order, shown in `unsung_rgb` until sung; `fill` is how many are
  // sung (2.5: two and half the third). No words: the line in one colour.
  // Neither changes the window's shape: the outline stays as it is.
  void set_label_words(UnitRef label, const std::vector<std::string>& words, long long unsung_rgb);
  void set_label_fill(UnitRef label, double fill);
  // Where the fill has reached, in the label's pixels; -1 without a fill.
  int label_fill_x(UnitRef label) const;
  // A smaller second line under an outlined label's line (GBK), shown while
  // the label shows a line; "" for none. Without `reshape` a colour-keyed
  // window takes its new shape from the next caption set: set the second
  // line, then the caption, and the line is drawn once.
  void set_label_second_line(UnitRef label, std::string_view text, bool reshape = true);
  std::string label_second_line(UnitRef label) const;
  // The tray icon's right-click menu, built by the program: items in the
  // order added; choosing one runs `chosen`. Returns the item's number for
  // set_tray_menu_text. Captions are GBK.
  int add_tray_menu_item(std::string_view caption, std::function<void()> chosen);
  void add_tray_menu_separator();
  void set_tray_menu_text(int item, std::string_view caption);
  // Shows the tray icon's menu at the pointer (returns at once; a chosen item
  // runs its routine later).
  void popup_tray_menu();

  // --- properties
  std::string text(UnitRef unit, Prop prop) const;
  void set_text(UnitRef unit, Prop prop, std::string_view value);
  long long number(UnitRef unit, Prop prop) const;
  void set_number(UnitRef unit, Prop prop, long long value);
  bool flag(UnitRef unit, Prop prop) const;
  void set_flag(UnitRef unit, Prop prop, bool value);
  std::string bytes(UnitRef unit, Prop prop) const;
  void set_bytes(UnitRef unit, Prop prop, const std::string& value);

  // --- list box commands (entries are 0-based)
  int list_add(UnitRef list, std::string_view text, long long value);  // returns the new index
  // Many entries at the end in one step (a folder of thousands), their values
  // counting up from `first_value`.
  void list_add_all(UnitRef list, const std::vector<std::string>& texts, long long first_value);
  int list_count(UnitRef list) const;
  std::string list_text(UnitRef list, int index) const;           // "" outside the range
  long long list_value(UnitRef list, int index) const;            // 0 outside the range
  void list_remove(UnitRef list, int index);                      // out of range: nothing
  void list_set_value(UnitRef list, int index, long long value);  // out of range: nothing
  void list_clear(UnitRef list);

  // --- list view commands (rows and columns are 0-based)
  int row_add(UnitRef view);  // appends an empty row, returns its index
  void cell_set(UnitRef view, int row, int column, std::string_view text);
  std::string cell(UnitRef view, int row, int column) const;  // "" outside the range
  int row_count(UnitRef view) const;
  void row_remove(UnitRef view, int row);  // out of range: nothing
  void rows_clear(UnitRef view);

  // --- menus
  // Pops the menu up at the mouse position and returns at once; an item the
  // user chooses raises its selected event then.
  void popup_menu(UnitRef menu);
  // For tests, as ScriptedDialogs is for dialogs: popup menus are not shown;
  // `choose` gets the menu (its items' captions are readable then) and returns
  // the unit id of the item chosen, or 0 for a dismissed menu. An empty
  // function shows real menus again.
  void script_popup_menus(std::function<UnitId(UnitRef menu)> choose);

  // --- painting
  // Repaints the unit at once, inside a long handler (download progress).
  void repaint_now(UnitRef unit);

  // --- components and dialogs
  // The window's component at `unit`, made with the window and closed with it;
  // a unit that is not such a component gets a spare instance.
  media::MediaPlayer& media_player(UnitRef unit);
  platform::Dialogs& dialogs();
  // Shows the open-file dialog of a common dialog unit, starting in its initial
  // folder with its filter, and returns at once. A confirmed choice becomes the
  // unit's file name; a cancel keeps the one before. `done(true)` when the user
  // confirmed; never once the runtime is gone.
  void show_open_dialog(UnitRef dialog, std::function<void(bool)> done);

  // --- completions
  // Expires when the runtime goes: a completion that arrives later (a reply,
  // a stream's open) holds this and does nothing then.
  std::weak_ptr<const void> lifetime() const { return life_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::shared_ptr<const void> life_ = std::make_shared<int>(0);
};

}  // namespace shell
