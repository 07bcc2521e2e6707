#pragma once
// Inside the shell only: the runtime's state. Windows are kept by id, units by
// (window, unit); the Qt widgets belong to their window and go with it.
#include <QObject>
#include <QPointer>
#include <QRgb>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/routed_widget.h"
#include "shell/runtime.h"
#include "shell/template_model.h"
#include "shell/unit_access.h"

class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace shell {

// The names the widgets carry ("unit_16010024", "window_52010001"), by which
// tests and tools find them.
QString unit_object_name(UnitId id);
QString window_object_name(WindowId id);

struct UnitState {
  const UnitTemplate* tmpl = nullptr;
  UnitRef ref;
  QPointer<QWidget> widget;            // visible units
  QTimer* timer = nullptr;             // timers; owned by the window widget
  QMenu* menu = nullptr;               // a popup menu (level 0 menu item)
  QAction* action = nullptr;           // a menu item of a popup
  std::unique_ptr<UnitAccess> access;  // its properties, answered by its kind
  // Components of the window, made with it (components.cpp).
  std::shared_ptr<media::MediaPlayer> media_player;
};

struct WindowState {
  const WindowTemplate* tmpl = nullptr;
  WindowId id = 0;
  WindowId owner = 0;
  QPointer<QWidget> widget;
  std::map<UnitId, UnitState> units;
  bool events_on = false;  // no unit events while the units are being made
  bool drag_anywhere = false;
  bool destroying = false;  // its destruction is queued
  std::optional<QRgb> color_key;
  // Where the desktop blends, the key is see-through by alpha, not by shape
  // (translucency.cpp); decided once, when the key is first applied.
  bool blend_decided = false;
  bool blended = false;
  // Dragged by hand where the window system cannot move it: the pointer's
  // offset from the window's corner (window_drag.cpp).
  std::optional<QPoint> hand_drag;
  std::string icon_png;
  std::string caption;
};

struct Runtime::Impl final : UnitHost {
  Impl(platform::Dialogs& d, MediaEngineMaker make)
      : dialogs(d), make_engine(std::move(make)), context(std::make_unique<QObject>()) {}
  ~Impl() override;

  platform::Dialogs& dialogs;
  MediaEngineMaker make_engine;
  std::map<HandlerId, Handler> handlers;
  std::map<WindowId, const WindowTemplate*> templates;
  std::map<WindowId, std::unique_ptr<WindowState>> windows;
  QSystemTrayIcon* tray = nullptr;
  WindowId tray_window = 0;
  // The hover text the program keeps (tray_tip.cpp), and the window's own.
  std::string tray_tip;
  std::string tray_own_tip;
  // The tip the tray icon shows when the window gives it `own_gbk`.
  QString tray_tip_for(std::string_view own_gbk) const;
  bool running = false;
  std::function<UnitId(UnitRef)> menu_script;  // tests: popup menus answered, not shown
  // Queued calls run only while this lives.
  std::unique_ptr<QObject> context;
  // Components asked for outside a loaded window.
  std::shared_ptr<media::MediaPlayer> spare_media_player;

  WindowState* window(WindowId id) const;
  UnitState* unit(UnitRef ref) const;
  bool is_window_unit(UnitRef ref) const;
  // The window when `ref` is the window unit itself, else null.
  WindowState* window_of_unit(UnitRef ref) const;
  // The access of a unit other than the window unit, or null.
  UnitAccess* access(UnitRef ref) const;

  // The window unit's own properties (window_properties.cpp).
  std::string window_text(const WindowState& w, Prop prop) const;
  void set_window_text(WindowState& w, Prop prop, std::string_view value);
  long long window_number(const WindowState& w, Prop prop) const;
  void set_window_number(WindowState& w, Prop prop, long long value);
  bool window_flag(const WindowState& w, Prop prop) const;
  void set_window_flag(WindowState& w, Prop prop, bool value);
  std::string window_bytes(const WindowState& w, Prop prop) const;
  void set_window_bytes(WindowState& w, Prop prop, const std::string& value);

  HandlerResult invoke(HandlerId id, const EventArgs& args);
  HandlerResult raise(UnitRef ref, EventId event, const EventArgs& args);

  // Window building (window_builder.cpp).
  bool build_window(const WindowTemplate& t, WindowId owner);
  void create_unit(WindowState& w, const UnitTemplate& t);
  void create_component(UnitState& u);
  std::shared_ptr<media::MediaPlayer> new_media_player();
  void show_window(WindowState& w);
  void destroy_later(WindowId id);
  void destroy_now(WindowId id);

  // Colour key (color_key.cpp): re-shapes the window to the pixels that differ
  // from the key.
  void apply_color_key(WindowState& w);
  void refresh_color_key(WindowId id);
  // True when the desktop blends and the key is made see-through by alpha.
  bool blend_color_key(WindowState& w);

  // Moving a window by a press on it (window_drag.cpp): by the window system
  // where it can, by hand otherwise. True when `e` was part of a hand drag.
  void start_window_drag(WindowState& w, QPoint global);
  bool hand_drag_event(WindowState& w, QEvent* e);

  // The tray icon's right-click menu, made by the program (desktop_windows.cpp).
  QMenu* tray_menu = nullptr;
  const QWidget* tray_menu_look() const;  // the window whose menus it looks like

  // Events (event_router.cpp).
  bool before_event(UnitRef ref, QWidget* unit, QEvent* e) override;
  void after_event(UnitRef ref, QWidget* unit, QWidget* source, QEvent* e) override;
  void unit_event(UnitRef ref, EventId event, const EventArgs& args) override;
};

}  // namespace shell
