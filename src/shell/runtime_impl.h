#pragma once
// Inside the shell only: the runtime's state. Windows are kept by id, units by
// (window, unit); the Qt widgets belong to their window and go with it.
#include <QObject>
#include <QPointer>
#include <QRgb>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/routed_widget.h"
#include "shell/runtime.h"
#include "shell/template_model.h"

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
  QPointer<QWidget> widget;   // visible units
  QTimer* timer = nullptr;    // timers; owned by the window widget
  QMenu* menu = nullptr;      // a popup menu (level 0 menu item)
  QAction* action = nullptr;  // a menu item of a popup
  std::string caption;        // GBK caption of labels, buttons and menu items as last set
  std::optional<long long> text_color;
  std::optional<long long> back_color;
  std::string picture;  // picture box: the bytes of the picture shown
  long long edit_attribute = 0;
  // Common dialog.
  std::string file_name;
  std::string initial_folder;
  std::string filter;
  Rect rect;  // non-visual units keep their template rectangle
  // Components of the window, made with it (components.cpp).
  std::shared_ptr<MediaPlayer> media_player;
  std::shared_ptr<SystemVolume> system_volume;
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
  std::string icon_png;
  std::string caption;
};

struct Runtime::Impl final : UnitHost {
  explicit Impl(platform::Dialogs& d) : dialogs(d), context(std::make_unique<QObject>()) {}
  ~Impl() override;

  platform::Dialogs& dialogs;
  std::array<Handler, static_cast<std::size_t>(HandlerId::count_)> handlers;
  std::map<WindowId, std::unique_ptr<WindowState>> windows;
  QSystemTrayIcon* tray = nullptr;
  WindowId tray_window = 0;
  // The tray icon's right-click menu, made by the program (tray_menu.cpp).
  QMenu* tray_menu = nullptr;
  std::vector<QAction*> tray_menu_items;
  QMenu& tray_menu_made();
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
  std::shared_ptr<MediaPlayer> spare_media_player;
  std::shared_ptr<SystemVolume> spare_system_volume;

  WindowState* window(WindowId id) const;
  UnitState* unit(UnitRef ref) const;
  bool is_window_unit(UnitRef ref) const;

  HandlerResult invoke(HandlerId id, const EventArgs& args);
  HandlerResult raise(UnitRef ref, int event, const EventArgs& args);

  // Window building (window_builder.cpp).
  bool build_window(const WindowTemplate& t, WindowId owner);
  void create_unit(WindowState& w, const UnitTemplate& t);
  void create_component(UnitState& u);
  void show_window(WindowState& w);
  void destroy_later(WindowId id);
  void destroy_now(WindowId id);

  // Colour key (color_key.cpp): re-shapes the window to the pixels that differ
  // from the key.
  void apply_color_key(WindowState& w);
  void refresh_color_key(WindowId id);

  // Events (event_router.cpp).
  bool before_event(UnitRef ref, QWidget* unit, QEvent* e) override;
  void after_event(UnitRef ref, QWidget* unit, QWidget* source, QEvent* e) override;
  void unit_event(UnitRef ref, int event, const EventArgs& args) override;
};

}  // namespace shell
