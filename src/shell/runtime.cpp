// The runtime's calls: handlers and dispatch, windows, the tray icon, the
// message loop, properties by meaning and the unit commands.
#include "shell/runtime.h"

#include "platform/window_thread.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QListWidget>
#include <QMenu>
#include <QSignalBlocker>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeView>

#include "platform/dialogs.h"
#include "shell/icon_pixmap.h"
#include "shell/list_view_model.h"
#include "shell/qt_text.h"
#include "shell/runtime_error.h"
#include "shell/runtime_impl.h"
#include "text/ascii.h"

namespace shell {
namespace {

// The static_cast takes the view's model to be a ListViewModel; a null view gives a null model.
ListViewModel* model_of(QTreeView* view) {
  return view ? static_cast<ListViewModel*>(view->model()) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- Impl basics

Runtime::Impl::~Impl() {
  // The context object goes first, so the connections and queued calls that use it as receiver
  // (tray clicks, deferred window destruction) are cut before the state they touch is torn down.
  context.reset();
  // The tray icon and its menu are plain heap objects owned here.
  delete tray;
  tray = nullptr;
  delete tray_menu;
  tray_menu = nullptr;
  // Every routed widget is detached before any widget is deleted, so the events sent while widgets
  // are destroyed reach no handler.
  for (auto& [id, w] : windows) {
    if (!w->widget) continue;
    for (auto* link : w->widget->findChildren<QWidget*>())
      if (auto* r = dynamic_cast<RoutedLink*>(link)) r->detach();
    if (auto* r = dynamic_cast<RoutedLink*>(w->widget.data())) r->detach();
  }
  // Owned windows are children of their owner's widget; delete owners last.
  for (auto& [id, w] : windows)
    if (w->owner != 0 && w->widget) delete w->widget.data();
  // The owners and free windows are deleted now; any widget already deleted with its parent reads
  // null and is skipped.
  for (auto& [id, w] : windows)
    if (w->widget) delete w->widget.data();
}

// Null for an unknown id; callers take that to mean a window already gone.
WindowState* Runtime::Impl::window(WindowId id) const {
  auto it = windows.find(id);
  return it == windows.end() ? nullptr : it->second.get();
}

// Unit ids are looked up within their own window's units.
UnitState* Runtime::Impl::unit(UnitRef ref) const {
  WindowState* w = window(ref.window);
  if (!w) return nullptr;
  auto it = w->units.find(ref.unit);
  return it == w->units.end() ? nullptr : &it->second;
}

// True when the ref names the window itself, whose unit id is the window template's own, rather
// than one of its controls.
bool Runtime::Impl::is_window_unit(UnitRef ref) const {
  WindowState* w = window(ref.window);
  return w && w->tmpl->unit == ref.unit;
}

WindowState* Runtime::Impl::window_of_unit(UnitRef ref) const {
  WindowState* w = window(ref.window);
  return w && w->tmpl->unit == ref.unit ? w : nullptr;
}

UnitAccess* Runtime::Impl::access(UnitRef ref) const {
  UnitState* u = unit(ref);
  return u ? u->access.get() : nullptr;
}

// An unbound id, or one bound to an empty Handler, gives no result (nullopt) instead of failing.
HandlerResult Runtime::Impl::invoke(HandlerId id, const EventArgs& args) {
  const auto it = handlers.find(id);
  if (it == handlers.end() || !it->second) return std::nullopt;
  // A copy: the handler may bind another routine to its own id.
  Handler handler = it->second;
  return handler(args);
}

// Picks the binding list from the window template when the ref is the window itself, and from the
// unit's template otherwise. It then runs the handler bound to this event. An unknown window or
// unit gives nullopt.
HandlerResult Runtime::Impl::raise(UnitRef ref, EventId event, const EventArgs& args) {
  WindowState* w = window(ref.window);
  if (!w) return std::nullopt;
  const std::vector<Binding>* bindings = nullptr;
  if (ref.unit == w->tmpl->unit) {
    bindings = &w->tmpl->events;
  } else if (const UnitState* u = unit(ref)) {
    bindings = &u->tmpl->events;
  } else {
    return std::nullopt;
  }
  const std::optional<HandlerId> handler = bound_handler(*bindings, event);
  if (!handler) return std::nullopt;
  return invoke(*handler, args);
}

// Marks the window and queues destroy_now on the context object, so the handler that asked returns
// before the window's state goes. A second call while one is pending does nothing.
void Runtime::Impl::destroy_later(WindowId id) {
  WindowState* w = window(id);
  if (!w || w->destroying) return;
  w->destroying = true;
  QMetaObject::invokeMethod(
      context.get(), [this, id] { destroy_now(id); }, Qt::QueuedConnection);
}

// Windows owned by this one are destroyed first, depth first, so no owned window outlives its
// owner.
void Runtime::Impl::destroy_now(WindowId id) {
  std::vector<WindowId> owned;
  for (auto& [other, w] : windows)
    if (w->owner == id) owned.push_back(other);
  for (WindowId other : owned) destroy_now(other);
  auto it = windows.find(id);
  // An id unknown here ends the call once its owned windows are gone.
  if (it == windows.end()) return;
  // Taken out of the map before teardown, so lookups made during teardown no longer find the
  // window.
  std::unique_ptr<WindowState> w = std::move(it->second);
  windows.erase(it);
  // A tray icon set by this window goes with it.
  if (tray_window == id) {
    delete tray;
    tray = nullptr;
    tray_window = 0;
  }
  if (w->widget) {
    // Detaching before hiding means the hide and close events it causes reach no handler.
    for (auto* child : w->widget->findChildren<QWidget*>())
      if (auto* r = dynamic_cast<RoutedLink*>(child)) r->detach();
    if (auto* r = dynamic_cast<RoutedLink*>(w->widget.data())) r->detach();
    for (auto& [uid, u] : w->units)
      if (u.timer) u.timer->stop();
    w->widget->hide();
    // Deletion waits for the event loop; run() flushes the deletions still waiting after the loop
    // ends.
    w->widget->deleteLater();
  }
  w.reset();  // the window's components close here
  // The last window to go ends the event loop, but only while run() is inside exec.
  if (windows.empty() && running) QCoreApplication::exit(0);
}

// ---------------------------------------------------------------- Runtime

Runtime::Runtime(platform::Dialogs& dialogs, MediaEngineMaker make_engine)
    : impl_(std::make_unique<Impl>(dialogs, std::move(make_engine))) {
  // Runtime errors are reported through these dialogs while this runtime lives.
  set_runtime_error_dialogs(&dialogs);
}

Runtime::~Runtime() {
  // The error dialogs are cleared only if they are still this runtime's, so a setting made by
  // another runtime survives.
  if (runtime_error_dialogs() == &impl_->dialogs) set_runtime_error_dialogs(nullptr);
  impl_.reset();
}

void Runtime::bind(HandlerId id, Handler handler) {
  // Binding an id again replaces its previous handler.
  impl_->handlers[id] = std::move(handler);
}

HandlerResult Runtime::invoke(HandlerId id, const EventArgs& args) {
  return impl_->invoke(id, args);
}

HandlerResult Runtime::raise(UnitRef unit, EventId event, const EventArgs& args) {
  return impl_->raise(unit, event, args);
}

void Runtime::add_window_template(const WindowTemplate& window_template) {
  // Only a pointer is kept, so the template must outlive every window built from it.
  impl_->templates[window_template.id] = &window_template;
}

bool Runtime::load_window(WindowId window, WindowId owner) {
  // An existing window is shown again rather than built twice; one waiting to be destroyed stays
  // hidden and reports false.
  if (WindowState* w = impl_->window(window)) {
    if (!w->destroying) impl_->show_window(*w);
    return !w->destroying;
  }
  const auto t = impl_->templates.find(window);
  // An unknown template, or no QApplication to build widgets with, gives false.
  if (t == impl_->templates.end() || !qApp) return false;
  return impl_->build_window(*t->second, owner);
}

void Runtime::destroy_window(WindowId window) {
  // Always deferred; the window stays in the map until the queued destroy_now runs.
  impl_->destroy_later(window);
}

bool Runtime::window_exists(WindowId window) const {
  // A window waiting for destruction still counts as existing until destroy_now removes it.
  return impl_->window(window) != nullptr;
}

void Runtime::set_tray_icon(WindowId window, const std::string& icon_bytes, std::string_view tip) {
  Impl& d = *impl_;
  WindowState* w = d.window(window);
  if (!w) return;
  // Empty icon bytes remove the tray icon, whichever window set it.
  if (icon_bytes.empty()) {
    delete d.tray;
    d.tray = nullptr;
    d.tray_window = 0;
    return;
  }
  // On Wayland Qt shows an icon only in a status area that is there already,
  // and warns when asked for one without.
  if (!d.tray && !QSystemTrayIcon::isSystemTrayAvailable() &&
      QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
    return;
  // icon_pixmap reuses the decoded picture when the same bytes are passed again.
  const QPixmap image = icon_pixmap(icon_bytes);
  if (!d.tray) {
    // The icon is created once. A later call from another window takes it over through tray_window
    // but keeps the same QSystemTrayIcon and its one connection.
    d.tray = new QSystemTrayIcon();
    d.tray_window = window;
    if (d.tray_menu) d.tray->setContextMenu(d.tray_menu);
    QObject::connect(d.tray, &QSystemTrayIcon::activated, d.context.get(),
                     [&d](QSystemTrayIcon::ActivationReason reason) {
                       // Trigger (a single click) is 1, DoubleClick is 2 and Context is 3; any
                       // other reason raises nothing.
                       int argument = 0;
                       if (reason == QSystemTrayIcon::Trigger) argument = 1;
                       if (reason == QSystemTrayIcon::DoubleClick) argument = 2;
                       if (reason == QSystemTrayIcon::Context) argument = 3;
                       // The owner is looked up at click time, so the id of a destroyed window
                       // finds nothing.
                       WindowState* owner = d.window(d.tray_window);
                       if (argument != 0 && owner)
                         d.raise({owner->id, owner->tmpl->unit}, kWindowTray, {argument});
                     });
    if (d.tray_menu) d.tray->setContextMenu(d.tray_menu);
  }
  d.tray_window = window;
  d.tray->setIcon(QIcon(image));
  // The window's own tip is kept, and the tip shown is the one tray_tip_for gives for it.
  d.tray_own_tip = std::string(tip);
  d.tray->setToolTip(d.tray_tip_for(tip));
  d.tray->show();
}

bool Runtime::tray_icon_shown() const {
  // False while no icon exists, including when a Wayland session without a status area prevented
  // its creation.
  return impl_->tray && impl_->tray->isVisible();
}

bool Runtime::tray_available() const {
  return QSystemTrayIcon::isSystemTrayAvailable();
}

int Runtime::run() {
  // With no window there is nothing to run, and the call returns 0 at once.
  if (impl_->windows.empty()) return 0;
  impl_->running = true;
  // exec's return value is dropped; run reports 0 in every case.
  QApplication::exec();
  impl_->running = false;
  // Work still under way (a held stream, a slow reply) must not keep the
  // program or reach the windows about to go.
  platform::end_background_work();
  // Windows already dropped still wait for their deferred deletion.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return 0;
}

void Runtime::set_color_key(WindowId window, long long key_color) {
  WindowState* w = impl_->window(window);
  if (!w || !w->widget) return;
  // A negative key turns the color key off and restores the window's full shape.
  if (key_color < 0) {
    w->color_key.reset();
    w->widget->clearMask();
    return;
  }
  const QColor key = color_from_rgb(key_color);
  // Stored as an opaque QRgb for apply_color_key: 0xFF00FF gives red 255, green 0 and blue 255.
  w->color_key = qRgb(key.red(), key.green(), key.blue());
  impl_->apply_color_key(*w);
}

// ---------------------------------------------------------------- properties

std::string Runtime::text(UnitRef ref, Prop prop) const {
  // The window's own unit reads window properties, and any other ref reads its control's
  // UnitAccess. An unknown ref gives an empty string.
  if (const WindowState* w = impl_->window_of_unit(ref)) return impl_->window_text(*w, prop);
  const UnitAccess* a = impl_->access(ref);
  return a ? a->text(prop) : std::string();
}

void Runtime::set_text(UnitRef ref, Prop prop, std::string_view value) {
  if (WindowState* w = impl_->window_of_unit(ref)) return impl_->set_window_text(*w, prop, value);
  UnitAccess* a = impl_->access(ref);
  // refresh_color_key runs only when the control's setter returns true; a false return or an
  // unknown ref changes nothing more.
  if (a && a->set_text(prop, value)) impl_->refresh_color_key(ref.window);
}

long long Runtime::number(UnitRef ref, Prop prop) const {
  if (const WindowState* w = impl_->window_of_unit(ref)) return impl_->window_number(*w, prop);
  const UnitAccess* a = impl_->access(ref);
  // An unknown ref reads as 0.
  return a ? a->number(prop) : 0;
}

void Runtime::set_number(UnitRef ref, Prop prop, long long value) {
  if (WindowState* w = impl_->window_of_unit(ref)) return impl_->set_window_number(*w, prop, value);
  UnitAccess* a = impl_->access(ref);
  if (a && a->set_number(prop, value)) impl_->refresh_color_key(ref.window);
}

bool Runtime::flag(UnitRef ref, Prop prop) const {
  if (const WindowState* w = impl_->window_of_unit(ref)) return impl_->window_flag(*w, prop);
  const UnitAccess* a = impl_->access(ref);
  // An unknown ref reads as false.
  return a && a->flag(prop);
}

void Runtime::set_flag(UnitRef ref, Prop prop, bool value) {
  if (WindowState* w = impl_->window_of_unit(ref)) return impl_->set_window_flag(*w, prop, value);
  UnitAccess* a = impl_->access(ref);
  if (a && a->set_flag(prop, value)) impl_->refresh_color_key(ref.window);
}

std::string Runtime::bytes(UnitRef ref, Prop prop) const {
  if (const WindowState* w = impl_->window_of_unit(ref)) return impl_->window_bytes(*w, prop);
  const UnitAccess* a = impl_->access(ref);
  return a ? a->bytes(prop) : std::string();
}

void Runtime::set_bytes(UnitRef ref, Prop prop, const std::string& value) {
  if (WindowState* w = impl_->window_of_unit(ref)) return impl_->set_window_bytes(*w, prop, value);
  // Unlike the other setters, setting bytes on a control never refreshes the window's color key.
  if (UnitAccess* a = impl_->access(ref)) a->set_bytes(prop, value);
}

// ---------------------------------------------------------------- list box

namespace {

// Each list entry keeps its value under UserRole and, only when needed, its GBK bytes under
// UserRole+1, beside the shown text.
constexpr int kValueRole = Qt::UserRole;
constexpr int kBytesRole = Qt::UserRole + 1;

QListWidget* list_box(const UnitState* u) {
  // The dynamic_cast makes a ref to any unit that is not a list box give null, so the list calls
  // do nothing for it.
  return u ? dynamic_cast<QListWidget*>(u->widget.data()) : nullptr;
}

// A list entry's value, and its GBK bytes only where the shown text may not
// give them back exactly: an ASCII entry (most file names) needs no second copy.
void set_entry_data(QListWidgetItem* item, std::string_view text, long long value) {
  item->setData(kValueRole, QVariant::fromValue<qlonglong>(value));
  // "song.mp3" stores no bytes, while "歌曲.mp3" stores its GBK bytes, so list_text returns exactly
  // the bytes given.
  if (!text::is_ascii(text))
    item->setData(kBytesRole, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

QTreeView* list_view(const UnitState* u) {
  return u ? dynamic_cast<QTreeView*>(u->widget.data()) : nullptr;
}

}  // namespace

int Runtime::list_add(UnitRef list, std::string_view text, long long value) {
  QListWidget* box = list_box(impl_->unit(list));
  if (!box) return -1;
  auto* item = new QListWidgetItem(qstring_from_gbk(text));
  set_entry_data(item, text, value);
  box->addItem(item);
  // count()-1 is returned as the new entry's index; -1 when the ref is not a list box.
  return box->count() - 1;
}

void Runtime::list_add_all(UnitRef list, const std::vector<std::string>& texts,
                           long long first_value) {
  QListWidget* box = list_box(impl_->unit(list));
  if (!box || texts.empty()) return;
  QStringList shown;
  shown.reserve(static_cast<qsizetype>(texts.size()));
  for (const std::string& text : texts) shown << qstring_from_gbk(text);
  const int start = box->count();
  // One insertion for the model and its view instead of one per entry.
  box->addItems(shown);
  // The value and the bytes are not shown: the view need not hear of them.
  const QSignalBlocker quiet(box->model());
  // Values count up from first_value: three texts with first_value 10 get 10, 11 and 12.
  for (std::size_t i = 0; i < texts.size(); ++i)
    set_entry_data(box->item(start + static_cast<int>(i)), texts[i],
                   first_value + static_cast<long long>(i));
}

int Runtime::list_count(UnitRef list) const {
  QListWidget* box = list_box(impl_->unit(list));
  return box ? box->count() : 0;
}

std::string Runtime::list_text(UnitRef list, int index) const {
  QListWidget* box = list_box(impl_->unit(list));
  if (!box || index < 0 || index >= box->count()) return {};
  const QVariant bytes_data = box->item(index)->data(kBytesRole);
  // No stored bytes means an ASCII entry, whose shown text converts back to the same bytes.
  if (!bytes_data.isValid()) return gbk_from_qstring(box->item(index)->text());
  const QByteArray bytes = bytes_data.toByteArray();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

long long Runtime::list_value(UnitRef list, int index) const {
  QListWidget* box = list_box(impl_->unit(list));
  if (!box || index < 0 || index >= box->count()) return 0;
  return box->item(index)->data(kValueRole).toLongLong();
}

void Runtime::list_remove(UnitRef list, int index) {
  QListWidget* box = list_box(impl_->unit(list));
  if (!box || index < 0 || index >= box->count()) return;
  // takeItem hands the item over to the caller, so it must be deleted here.
  delete box->takeItem(index);
}

void Runtime::list_set_value(UnitRef list, int index, long long value) {
  QListWidget* box = list_box(impl_->unit(list));
  if (!box || index < 0 || index >= box->count()) return;
  // Only the value changes; the shown text and the stored bytes stay as they were.
  box->item(index)->setData(kValueRole, value);
}

void Runtime::list_clear(UnitRef list) {
  // Clearing drops every entry together with its value and bytes.
  if (QListWidget* box = list_box(impl_->unit(list))) box->clear();
}

// ---------------------------------------------------------------- list view

int Runtime::row_add(UnitRef view) {
  ListViewModel* model = model_of(list_view(impl_->unit(view)));
  // -1 when the ref is not a list view.
  return model ? model->add_row() : -1;
}

void Runtime::cell_set(UnitRef view, int row, int column, std::string_view text) {
  // The text is copied into the model; the model ignores an out-of-range row or column.
  if (ListViewModel* model = model_of(list_view(impl_->unit(view))))
    model->set_cell(row, column, std::string(text));
}

std::string Runtime::cell(UnitRef view, int row, int column) const {
  ListViewModel* model = model_of(list_view(impl_->unit(view)));
  // The model's reference is copied into the result before returning.
  return model ? model->cell(row, column) : std::string();
}

int Runtime::row_count(UnitRef view) const {
  ListViewModel* model = model_of(list_view(impl_->unit(view)));
  return model ? model->rowCount() : 0;
}

void Runtime::row_remove(UnitRef view, int row) {
  if (ListViewModel* model = model_of(list_view(impl_->unit(view)))) model->remove_row(row);
}

void Runtime::rows_clear(UnitRef view) {
  if (ListViewModel* model = model_of(list_view(impl_->unit(view)))) model->clear();
}

// ---------------------------------------------------------------- menus, painting

void Runtime::popup_menu(UnitRef menu) {
  UnitState* u = impl_->unit(menu);
  // Only units that were built with a QMenu can pop up.
  if (!u || !u->menu) return;
  UnitId item = 0;
  // With a script installed, nothing is shown: the script names the item, which is checked and
  // raised at once.
  if (impl_->menu_script) {
    // A script that returns 0, an item of another menu, or a hidden, disabled or separator item
    // raises nothing.
    item = impl_->menu_script(menu);
    // Only a visible, enabled item of this menu can be chosen.
    const UnitState* chosen = impl_->unit({menu.window, item});
    const bool on_menu = chosen && chosen->action && u->menu->actions().contains(chosen->action);
    if (!on_menu || !chosen->action->isVisible() || !chosen->action->isEnabled() ||
        chosen->action->isSeparator())
      item = 0;
  } else {
    // Shown without waiting for the choice: a chosen item raises its event
    // when it is chosen, from the window's own loop.
    QMenu* shown = u->menu;
    // The triggered connection is made once per QMenu, marked by a dynamic property, so repeated
    // pop-ups raise one event per choice.
    if (!shown->property("tunewell_popup").toBool()) {
      shown->setProperty("tunewell_popup", true);
      QObject::connect(shown, &QMenu::triggered, shown,
                       [impl = impl_.get(), menu](QAction* chosen) {
                         // Each action carries its unit id in data(); 0 marks an action without a
                         // unit.
                         const UnitId id = chosen->data().toUInt();
                         // The window may have gone while the menu was open.
                         if (id != 0 && impl->window(menu.window))
                           impl->raise({menu.window, id}, kMenuSelected, {});
                       });
    }
    // popup returns at once and shows the menu at the pointer.
    shown->popup(QCursor::pos());
    return;
  }
  // The window is checked again, because the script may have destroyed it.
  if (item == 0 || !impl_->window(menu.window)) return;
  impl_->raise({menu.window, item}, kMenuSelected, {});
}

void Runtime::script_popup_menus(std::function<UnitId(UnitRef menu)> choose) {
  // An empty function turns scripting off, and pop-ups are shown again.
  impl_->menu_script = std::move(choose);
}

void Runtime::repaint_now(UnitRef unit) {
  QWidget* widget = nullptr;
  // The window's own unit repaints the window widget; any other ref repaints its control.
  if (WindowState* w = impl_->window(unit.window); w && impl_->is_window_unit(unit))
    widget = w->widget;
  else if (UnitState* u = impl_->unit(unit))
    widget = u->widget;
  // repaint paints at once instead of queuing as update does; a hidden widget is skipped.
  if (widget && widget->isVisible()) widget->repaint();
}

// ---------------------------------------------------------------- dialogs

platform::Dialogs& Runtime::dialogs() {
  return impl_->dialogs;
}

void Runtime::show_open_dialog(UnitRef dialog, std::function<void(bool)> done) {
  UnitState* u = impl_->unit(dialog);
  // Only common-dialog units can open the file chooser; any other ref answers false at once.
  if (!u || u->tmpl->kind != UnitKind::common_dialog) {
    done(false);
    return;
  }
  UnitAccess& a = *u->access;
  impl_->dialogs.open_file(
      a.text(Prop::initial_folder), a.text(Prop::filter),
      [this, dialog, life = lifetime(), done = std::move(done)](std::string chosen) {
        if (life.expired()) return;
        // The unit is looked up again, because its window may have been destroyed while the dialog
        // was open.
        UnitState* now = impl_->unit(dialog);
        if (chosen.empty() || !now) {
          done(false);
          return;
        }
        // The chosen path goes into the unit's file_name before done(true), so the caller can read
        // it there.
        now->access->set_text(Prop::file_name, chosen);
        done(true);
      });
}

}  // namespace shell
