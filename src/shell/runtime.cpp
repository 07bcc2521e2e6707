// The runtime's calls: handlers and dispatch, windows, the tray icon, the
// message loop, properties by meaning and the unit commands.
#include "shell/runtime.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

#include "platform/dialogs.h"
#include "shell/list_view_model.h"
#include "shell/picture_controls.h"
#include "shell/qt_text.h"
#include "shell/runtime_error.h"
#include "shell/runtime_impl.h"
#include "shell/slim_bar.h"
#include "shell/tab_control.h"
#include "shell/text_label.h"

namespace shell {
namespace {

QByteArray as_bytes(const std::string& s) {
  return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

int clamp_int(long long v) {
  return static_cast<int>(std::clamp<long long>(v, -1000000000LL, 1000000000LL));
}

ListViewModel* model_of(QTreeView* view) {
  return view ? static_cast<ListViewModel*>(view->model()) : nullptr;
}

int selected_row(QAbstractItemView* view) {
  if (!view || !view->selectionModel()) return -1;
  const QModelIndexList rows = view->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void select_row(QAbstractItemView* view, int row) {
  if (!view || !view->model()) return;
  if (row < 0) {
    view->clearSelection();
    view->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    return;
  }
  if (row >= view->model()->rowCount()) return;
  const QModelIndex at = view->model()->index(row, 0);
  view->selectionModel()->setCurrentIndex(
      at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  view->scrollTo(at);
}

}  // namespace

// ---------------------------------------------------------------- Impl basics

Runtime::Impl::~Impl() {
  context.reset();
  delete tray;
  tray = nullptr;
  delete tray_menu;
  tray_menu = nullptr;
  for (auto& [id, w] : windows) {
    if (!w->widget) continue;
    for (auto* link : w->widget->findChildren<QWidget*>())
      if (auto* r = dynamic_cast<RoutedLink*>(link)) r->detach();
    if (auto* r = dynamic_cast<RoutedLink*>(w->widget.data())) r->detach();
  }
  // Owned windows are children of their owner's widget; delete owners last.
  for (auto& [id, w] : windows)
    if (w->owner != 0 && w->widget) delete w->widget.data();
  for (auto& [id, w] : windows)
    if (w->widget) delete w->widget.data();
}

WindowState* Runtime::Impl::window(WindowId id) const {
  auto it = windows.find(id);
  return it == windows.end() ? nullptr : it->second.get();
}

UnitState* Runtime::Impl::unit(UnitRef ref) const {
  WindowState* w = window(ref.window);
  if (!w) return nullptr;
  auto it = w->units.find(ref.unit);
  return it == w->units.end() ? nullptr : &it->second;
}

bool Runtime::Impl::is_window_unit(UnitRef ref) const {
  WindowState* w = window(ref.window);
  return w && w->tmpl->unit == ref.unit;
}

HandlerResult Runtime::Impl::invoke(HandlerId id, const EventArgs& args) {
  const auto index = static_cast<std::size_t>(id);
  if (index >= handlers.size() || !handlers[index]) return std::nullopt;
  // A copy: the handler may bind another routine to its own id.
  Handler handler = handlers[index];
  return handler(args);
}

HandlerResult Runtime::Impl::raise(UnitRef ref, int event, const EventArgs& args) {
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

void Runtime::Impl::destroy_later(WindowId id) {
  WindowState* w = window(id);
  if (!w || w->destroying) return;
  w->destroying = true;
  QMetaObject::invokeMethod(
      context.get(), [this, id] { destroy_now(id); }, Qt::QueuedConnection);
}

void Runtime::Impl::destroy_now(WindowId id) {
  std::vector<WindowId> owned;
  for (auto& [other, w] : windows)
    if (w->owner == id) owned.push_back(other);
  for (WindowId other : owned) destroy_now(other);
  auto it = windows.find(id);
  if (it == windows.end()) return;
  std::unique_ptr<WindowState> w = std::move(it->second);
  windows.erase(it);
  if (tray_window == id) {
    delete tray;
    tray = nullptr;
    tray_window = 0;
  }
  if (w->widget) {
    for (auto* child : w->widget->findChildren<QWidget*>())
      if (auto* r = dynamic_cast<RoutedLink*>(child)) r->detach();
    if (auto* r = dynamic_cast<RoutedLink*>(w->widget.data())) r->detach();
    for (auto& [uid, u] : w->units)
      if (u.timer) u.timer->stop();
    w->widget->hide();
    w->widget->deleteLater();
  }
  w.reset();  // the window's components close here
  if (windows.empty() && running) QCoreApplication::exit(0);
}

// ---------------------------------------------------------------- Runtime

Runtime::Runtime(platform::Dialogs& dialogs) : impl_(std::make_unique<Impl>(dialogs)) {
  set_runtime_error_dialogs(&dialogs);
}

Runtime::~Runtime() {
  if (runtime_error_dialogs() == &impl_->dialogs) set_runtime_error_dialogs(nullptr);
  impl_.reset();
}

void Runtime::bind(HandlerId id, Handler handler) {
  const auto index = static_cast<std::size_t>(id);
  if (index < impl_->handlers.size()) impl_->handlers[index] = std::move(handler);
}

HandlerResult Runtime::invoke(HandlerId id, const EventArgs& args) {
  return impl_->invoke(id, args);
}

HandlerResult Runtime::raise(UnitRef unit, int event, const EventArgs& args) {
  return impl_->raise(unit, event, args);
}

bool Runtime::load_window(WindowId window, WindowId owner) {
  if (WindowState* w = impl_->window(window)) {
    if (!w->destroying) impl_->show_window(*w);
    return !w->destroying;
  }
  const WindowTemplate* t = find_window_template(window);
  if (!t || !qApp) return false;
  return impl_->build_window(*t, owner);
}

void Runtime::destroy_window(WindowId window) {
  impl_->destroy_later(window);
}

bool Runtime::window_exists(WindowId window) const {
  return impl_->window(window) != nullptr;
}

void Runtime::set_tray_icon(WindowId window, const std::string& icon_bytes, std::string_view tip) {
  Impl& d = *impl_;
  WindowState* w = d.window(window);
  if (!w) return;
  if (icon_bytes.empty()) {
    delete d.tray;
    d.tray = nullptr;
    d.tray_window = 0;
    return;
  }
  QPixmap image;
  image.loadFromData(as_bytes(icon_bytes));
  if (!d.tray) {
    d.tray = new QSystemTrayIcon();
    d.tray_window = window;
    QObject::connect(d.tray, &QSystemTrayIcon::activated, d.context.get(),
                     [&d](QSystemTrayIcon::ActivationReason reason) {
                       int argument = 0;
                       if (reason == QSystemTrayIcon::Trigger) argument = 1;
                       if (reason == QSystemTrayIcon::DoubleClick) argument = 2;
                       if (reason == QSystemTrayIcon::Context) argument = 3;
                       WindowState* owner = d.window(d.tray_window);
                       if (argument != 0 && owner)
                         d.raise({owner->id, owner->tmpl->unit}, kWindowTray, {argument});
                     });
    if (d.tray_menu) d.tray->setContextMenu(d.tray_menu);
  }
  d.tray_window = window;
  d.tray->setIcon(QIcon(image));
  d.tray_own_tip = std::string(tip);
  d.tray->setToolTip(d.tray_tip_for(tip));
  d.tray->show();
}

bool Runtime::tray_icon_shown() const {
  return impl_->tray && impl_->tray->isVisible();
}

bool Runtime::tray_available() const {
  return QSystemTrayIcon::isSystemTrayAvailable();
}

int Runtime::run() {
  if (impl_->windows.empty()) return 0;
  impl_->running = true;
  QApplication::exec();
  impl_->running = false;
  // Windows already dropped still wait for their deferred deletion.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return 0;
}

void Runtime::set_color_key(WindowId window, long long key_color) {
  WindowState* w = impl_->window(window);
  if (!w || !w->widget) return;
  if (key_color < 0) {
    w->color_key.reset();
    w->widget->clearMask();
    return;
  }
  const QColor key = color_from_rgb(key_color);
  w->color_key = qRgb(key.red(), key.green(), key.blue());
  impl_->apply_color_key(*w);
}

// ---------------------------------------------------------------- properties

std::string Runtime::text(UnitRef ref, Prop prop) const {
  if (WindowState* w = impl_->window(ref.window); w && impl_->is_window_unit(ref))
    return prop == Prop::caption ? w->caption : std::string();
  UnitState* u = impl_->unit(ref);
  if (!u) return {};
  switch (prop) {
    case Prop::caption:
      if (auto* edit = dynamic_cast<QLineEdit*>(u->widget.data()))
        return gbk_from_qstring(edit->text());
      return u->caption;
    case Prop::file_name:
      return u->file_name;
    case Prop::initial_folder:
      return u->initial_folder;
    case Prop::filter:
      return u->filter;
    default:
      return {};
  }
}

void Runtime::set_text(UnitRef ref, Prop prop, std::string_view value) {
  if (WindowState* w = impl_->window(ref.window); w && impl_->is_window_unit(ref)) {
    if (prop == Prop::caption && w->caption != value) {
      w->caption = std::string(value);
      if (w->widget) w->widget->setWindowTitle(qstring_from_gbk(value));
    }
    return;
  }
  UnitState* u = impl_->unit(ref);
  if (!u) return;
  switch (prop) {
    case Prop::caption: {
      if (auto* edit = dynamic_cast<QLineEdit*>(u->widget.data())) {
        edit->setText(qstring_from_gbk(value));  // raises content changed on a change
        return;
      }
      // The same text again changes nothing: no repaint, no new shape.
      if (u->caption == value) return;
      u->caption = std::string(value);
      const QString shown = qstring_from_gbk(value);
      if (auto* label = dynamic_cast<TextLabel*>(u->widget.data())) {
        label->set_text(shown);
        impl_->refresh_color_key(ref.window);
      } else if (auto* button = dynamic_cast<QPushButton*>(u->widget.data())) {
        button->setText(shown);
      } else if (u->action) {
        QString caption = shown;
        caption.replace(QLatin1Char('&'), QLatin1String("&&"));
        u->action->setText(caption);
      } else if (u->menu) {
        u->menu->setTitle(shown);
      }
      return;
    }
    case Prop::file_name:
      u->file_name = std::string(value);
      return;
    case Prop::initial_folder:
      u->initial_folder = std::string(value);
      return;
    case Prop::filter:
      u->filter = std::string(value);
      return;
    default:
      return;
  }
}

long long Runtime::number(UnitRef ref, Prop prop) const {
  if (WindowState* w = impl_->window(ref.window); w && impl_->is_window_unit(ref)) {
    QWidget* win = w->widget;
    if (!win) return 0;
    switch (prop) {
      case Prop::left:
        return win->x();
      case Prop::top:
        return win->y();
      case Prop::width:
        return win->width();
      case Prop::height:
        return win->height();
      case Prop::back_color:
        return rgb_from_color(win->palette().color(QPalette::Window));
      default:
        return 0;
    }
  }
  UnitState* u = impl_->unit(ref);
  if (!u) return 0;
  QWidget* widget = u->widget;
  switch (prop) {
    case Prop::left:
      return widget ? widget->x() : u->rect.left;
    case Prop::top:
      return widget ? widget->y() : u->rect.top;
    case Prop::width:
      return widget ? widget->width() : u->rect.width;
    case Prop::height:
      return widget ? widget->height() : u->rect.height;
    case Prop::text_color:
      return u->text_color.value_or(0);
    case Prop::back_color:
      return u->back_color.value_or(0xFFFFFF);
    case Prop::interval:
      return u->timer && u->timer->isActive() ? u->timer->interval() : 0;
    case Prop::position:
      if (auto* bar = dynamic_cast<SlimBar*>(widget)) return bar->position();
      return 0;
    case Prop::minimum:
      if (auto* bar = dynamic_cast<SlimBar*>(widget)) return bar->minimum();
      return 0;
    case Prop::maximum:
      if (auto* bar = dynamic_cast<SlimBar*>(widget)) return bar->maximum();
      return 0;
    case Prop::current_index:
      if (auto* tabs = dynamic_cast<TabControl*>(widget)) return tabs->current();
      if (auto* view = dynamic_cast<QAbstractItemView*>(widget)) return selected_row(view);
      return -1;
    case Prop::edit_attribute:
      return u->edit_attribute;
    default:
      return 0;
  }
}

void Runtime::set_number(UnitRef ref, Prop prop, long long value) {
  Impl& d = *impl_;
  if (WindowState* w = d.window(ref.window); w && d.is_window_unit(ref)) {
    QWidget* win = w->widget;
    if (!win) return;
    const int v = clamp_int(value);
    switch (prop) {
      case Prop::left:
      case Prop::top: {
        const QPoint to = prop == Prop::left ? QPoint(v, win->y()) : QPoint(win->x(), v);
        if (to == win->pos()) return;
        win->move(to);
        d.raise(ref, kWindowMoved, {});
        return;
      }
      case Prop::width:
      case Prop::height: {
        const QSize to = prop == Prop::width ? QSize(std::max(v, 0), win->height())
                                             : QSize(win->width(), std::max(v, 0));
        if (to == win->size()) return;
        win->resize(to);
        d.refresh_color_key(ref.window);
        if (d.window(ref.window)) d.raise(ref, kWindowResized, {});
        return;
      }
      case Prop::back_color: {
        QPalette pal = win->palette();
        pal.setColor(QPalette::Window, color_from_rgb(value));
        win->setPalette(pal);
        d.refresh_color_key(ref.window);
        return;
      }
      default:
        return;
    }
  }
  UnitState* u = d.unit(ref);
  if (!u) return;
  QWidget* widget = u->widget;
  const int v = clamp_int(value);
  switch (prop) {
    case Prop::left:
    case Prop::top:
    case Prop::width:
    case Prop::height: {
      Rect& r = u->rect;
      if (widget) r = {widget->x(), widget->y(), widget->width(), widget->height()};
      if (prop == Prop::left) r.left = v;
      if (prop == Prop::top) r.top = v;
      if (prop == Prop::width) r.width = std::max(v, 0);
      if (prop == Prop::height) r.height = std::max(v, 0);
      if (widget) widget->setGeometry(r.left, r.top, r.width, r.height);
      d.refresh_color_key(ref.window);
      return;
    }
    case Prop::text_color: {
      u->text_color = value;
      if (auto* label = dynamic_cast<TextLabel*>(widget)) {
        if (label->set_text_color(color_from_rgb(value))) d.refresh_color_key(ref.window);
      } else if (auto* edit = dynamic_cast<QLineEdit*>(widget)) {
        QPalette pal = edit->palette();
        pal.setColor(QPalette::Text, color_from_rgb(value));
        edit->setPalette(pal);
      }
      return;
    }
    case Prop::back_color: {
      u->back_color = value;
      if (auto* label = dynamic_cast<TextLabel*>(widget)) {
        if (label->set_back_color(color_from_rgb(value))) d.refresh_color_key(ref.window);
      } else if (auto* edit = dynamic_cast<QLineEdit*>(widget)) {
        QPalette pal = edit->palette();
        pal.setColor(QPalette::Base, color_from_rgb(value));
        edit->setPalette(pal);
      }
      return;
    }
    case Prop::interval:
      if (!u->timer) return;
      if (value <= 0)
        u->timer->stop();
      else
        u->timer->start(v);
      return;
    case Prop::position:
      if (auto* bar = dynamic_cast<SlimBar*>(widget)) bar->set_position(value);
      return;
    case Prop::minimum:
      if (auto* bar = dynamic_cast<SlimBar*>(widget)) bar->set_minimum(value);
      return;
    case Prop::maximum:
      if (auto* bar = dynamic_cast<SlimBar*>(widget)) bar->set_maximum(value);
      return;
    case Prop::current_index:
      if (auto* tabs = dynamic_cast<TabControl*>(widget))
        tabs->set_current(v);
      else if (auto* view = dynamic_cast<QAbstractItemView*>(widget))
        select_row(view, v);
      return;
    case Prop::edit_attribute:
      u->edit_attribute = value;
      return;
    default:
      return;
  }
}

bool Runtime::flag(UnitRef ref, Prop prop) const {
  if (WindowState* w = impl_->window(ref.window); w && impl_->is_window_unit(ref)) {
    QWidget* win = w->widget;
    switch (prop) {
      case Prop::visible:
        return win && win->isVisible();
      case Prop::minimized:
        return win && win->isMinimized();
      case Prop::disabled:
        return win && !win->isEnabled();
      case Prop::drag_anywhere:
        return w->drag_anywhere;
      default:
        return false;
    }
  }
  UnitState* u = impl_->unit(ref);
  if (!u) return false;
  switch (prop) {
    case Prop::visible:
      if (u->widget) return !u->widget->isHidden();
      if (u->action) return u->action->isVisible();
      return false;
    case Prop::disabled:
      if (u->widget) return u->widget->testAttribute(Qt::WA_ForceDisabled);
      if (u->action) return !u->action->isEnabled();
      return false;
    case Prop::pressed:
      if (auto* button = dynamic_cast<QAbstractButton*>(u->widget.data()))
        return button->isCheckable() && button->isChecked();
      return false;
    default:
      return false;
  }
}

void Runtime::set_flag(UnitRef ref, Prop prop, bool value) {
  Impl& d = *impl_;
  if (WindowState* w = d.window(ref.window); w && d.is_window_unit(ref)) {
    QWidget* win = w->widget;
    if (!win) return;
    switch (prop) {
      case Prop::visible:
        if (value)
          d.show_window(*w);
        else
          win->hide();
        return;
      case Prop::minimized:
        if (value)
          win->showMinimized();
        else
          d.show_window(*w);
        return;
      case Prop::disabled:
        win->setEnabled(!value);
        return;
      case Prop::drag_anywhere:
        w->drag_anywhere = value;
        return;
      default:
        return;
    }
  }
  UnitState* u = d.unit(ref);
  if (!u) return;
  switch (prop) {
    case Prop::visible:
      if (u->widget) {
        if (u->widget->isHidden() == !value) return;
        u->widget->setVisible(value);
        d.refresh_color_key(ref.window);
      } else if (u->action) {
        u->action->setVisible(value);
      }
      return;
    case Prop::disabled:
      if (u->widget) u->widget->setEnabled(!value);
      if (u->action) u->action->setEnabled(!value);
      return;
    case Prop::pressed:
      if (auto* button = dynamic_cast<QAbstractButton*>(u->widget.data()))
        if (button->isCheckable()) button->setChecked(value);
      return;
    default:
      return;
  }
}

std::string Runtime::bytes(UnitRef ref, Prop prop) const {
  if (WindowState* w = impl_->window(ref.window); w && impl_->is_window_unit(ref))
    return prop == Prop::icon ? w->icon_png : std::string();
  UnitState* u = impl_->unit(ref);
  if (!u || prop != Prop::picture) return {};
  return u->picture;
}

void Runtime::set_bytes(UnitRef ref, Prop prop, const std::string& value) {
  if (WindowState* w = impl_->window(ref.window); w && impl_->is_window_unit(ref)) {
    if (prop != Prop::icon || !w->widget) return;
    QPixmap icon;
    if (!icon.loadFromData(as_bytes(value))) return;
    w->icon_png = value;
    w->widget->setWindowIcon(QIcon(icon));
    return;
  }
  UnitState* u = impl_->unit(ref);
  if (!u || prop != Prop::picture) return;
  if (auto* box = dynamic_cast<PictureBox*>(u->widget.data()))
    u->picture = box->set_picture(as_bytes(value)) ? value : std::string();
}

// ---------------------------------------------------------------- list box

namespace {

constexpr int kValueRole = Qt::UserRole;
constexpr int kBytesRole = Qt::UserRole + 1;

QListWidget* list_box(const UnitState* u) {
  return u ? dynamic_cast<QListWidget*>(u->widget.data()) : nullptr;
}

QTreeView* list_view(const UnitState* u) {
  return u ? dynamic_cast<QTreeView*>(u->widget.data()) : nullptr;
}

}  // namespace

int Runtime::list_add(UnitRef list, std::string_view text, long long value) {
  QListWidget* box = list_box(impl_->unit(list));
  if (!box) return -1;
  auto* item = new QListWidgetItem(qstring_from_gbk(text));
  item->setData(kValueRole, QVariant::fromValue<qlonglong>(value));
  item->setData(kBytesRole, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  box->addItem(item);
  return box->count() - 1;
}

int Runtime::list_count(UnitRef list) const {
  QListWidget* box = list_box(impl_->unit(list));
  return box ? box->count() : 0;
}

std::string Runtime::list_text(UnitRef list, int index) const {
  QListWidget* box = list_box(impl_->unit(list));
  if (!box || index < 0 || index >= box->count()) return {};
  const QByteArray bytes = box->item(index)->data(kBytesRole).toByteArray();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

long long Runtime::list_value(UnitRef list, int index) const {
  QListWidget* box = list_box(impl_->unit(list));
  if (!box || index < 0 || index >= box->count()) return 0;
  return box->item(index)->data(kValueRole).toLongLong();
}

void Runtime::list_clear(UnitRef list) {
  if (QListWidget* box = list_box(impl_->unit(list))) box->clear();
}

// ---------------------------------------------------------------- list view

int Runtime::row_add(UnitRef view) {
  ListViewModel* model = model_of(list_view(impl_->unit(view)));
  return model ? model->add_row() : -1;
}

void Runtime::cell_set(UnitRef view, int row, int column, std::string_view text) {
  if (ListViewModel* model = model_of(list_view(impl_->unit(view))))
    model->set_cell(row, column, std::string(text));
}

std::string Runtime::cell(UnitRef view, int row, int column) const {
  ListViewModel* model = model_of(list_view(impl_->unit(view)));
  return model ? model->cell(row, column) : std::string();
}

int Runtime::row_count(UnitRef view) const {
  ListViewModel* model = model_of(list_view(impl_->unit(view)));
  return model ? model->rowCount() : 0;
}

void Runtime::rows_clear(UnitRef view) {
  if (ListViewModel* model = model_of(list_view(impl_->unit(view)))) model->clear();
}

// ---------------------------------------------------------------- menus, painting

void Runtime::popup_menu(UnitRef menu) {
  UnitState* u = impl_->unit(menu);
  if (!u || !u->menu) return;
  UnitId item = 0;
  if (impl_->menu_script) {
    item = impl_->menu_script(menu);
    // Only a visible, enabled item of this menu can be chosen.
    const UnitState* chosen = impl_->unit({menu.window, item});
    const bool on_menu = chosen && chosen->action && u->menu->actions().contains(chosen->action);
    if (!on_menu || !chosen->action->isVisible() || !chosen->action->isEnabled() ||
        chosen->action->isSeparator())
      item = 0;
  } else if (QAction* chosen = u->menu->exec(QCursor::pos())) {
    item = chosen->data().toUInt();
  }
  if (item == 0 || !impl_->window(menu.window)) return;
  impl_->raise({menu.window, item}, kMenuSelected, {});
}

void Runtime::script_popup_menus(std::function<UnitId(UnitRef menu)> choose) {
  impl_->menu_script = std::move(choose);
}

void Runtime::repaint_now(UnitRef unit) {
  QWidget* widget = nullptr;
  if (WindowState* w = impl_->window(unit.window); w && impl_->is_window_unit(unit))
    widget = w->widget;
  else if (UnitState* u = impl_->unit(unit))
    widget = u->widget;
  if (widget && widget->isVisible()) widget->repaint();
}

// ---------------------------------------------------------------- dialogs

platform::Dialogs& Runtime::dialogs() {
  return impl_->dialogs;
}

bool Runtime::show_open_dialog(UnitRef dialog) {
  UnitState* u = impl_->unit(dialog);
  if (!u || u->tmpl->kind != UnitKind::common_dialog) return false;
  const std::string chosen = impl_->dialogs.open_file(u->initial_folder, u->filter);
  if (chosen.empty()) return false;
  u->file_name = chosen;
  return true;
}

}  // namespace shell
