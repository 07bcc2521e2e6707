// What a desktop window such as the lyric window needs beyond its template:
// letting clicks through, its font size, and the tray icon's menu.
#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWindow>
#include <algorithm>

#include "shell/qt_text.h"
#include "shell/runtime_impl.h"
#include "shell/text_label.h"

namespace shell {

void Runtime::set_click_through(WindowId window, bool on) {
  WindowState* w = impl_->window(window);
  if (!w || !w->widget) return;
  QWidget* win = w->widget;
  const Qt::WindowFlags flags = win->windowFlags().setFlag(Qt::WindowTransparentForInput, on);
  if (flags == win->windowFlags()) return;
  // Changed on the native window in place: QWidget::setWindowFlags would make
  // a new one and hide the window.
  win->overrideWindowFlags(flags);
  if (QWindow* native = win->windowHandle()) native->setFlags(flags);
}

bool Runtime::click_through(WindowId window) const {
  WindowState* w = impl_->window(window);
  return w && w->widget && w->widget->windowFlags().testFlag(Qt::WindowTransparentForInput);
}

bool Runtime::can_place_windows() const {
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void Runtime::keep_on_screen(WindowId window) {
  WindowState* w = impl_->window(window);
  if (!w || !w->widget || !can_place_windows()) return;
  const QRect frame = w->widget->frameGeometry();
  const QList<QScreen*> screens = QGuiApplication::screens();
  QScreen* nearest = nullptr;
  int distance = 0;
  for (QScreen* screen : screens) {
    const QRect area = screen->availableGeometry();
    if (area.intersects(frame)) return;
    const int d = (area.center() - frame.center()).manhattanLength();
    if (!nearest || d < distance) nearest = screen, distance = d;
  }
  if (!nearest) return;
  const QRect area = nearest->availableGeometry();
  const QPoint to(
      std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width())),
      std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height())));
  set_number({w->id, w->tmpl->unit}, Prop::left, to.x());
  set_number({w->id, w->tmpl->unit}, Prop::top, to.y());
}

int Runtime::font_pixel_size(UnitRef unit) const {
  UnitState* u = impl_->unit(unit);
  return u && u->widget ? std::max(0, u->widget->font().pixelSize()) : 0;
}

void Runtime::set_font_pixel_size(UnitRef unit, int pixels) {
  UnitState* u = impl_->unit(unit);
  if (!u || !u->widget || pixels <= 0) return;
  QFont font = u->widget->font();
  if (font.pixelSize() == pixels) return;
  font.setPixelSize(pixels);
  u->widget->setFont(font);
  impl_->refresh_color_key(unit.window);
}

namespace {

TextLabel* label_of(UnitState* u) {
  return u ? dynamic_cast<TextLabel*>(u->widget.data()) : nullptr;
}

}  // namespace

void Runtime::set_label_words(UnitRef label, const std::vector<std::string>& words,
                              long long unsung_rgb) {
  TextLabel* l = label_of(impl_->unit(label));
  if (!l) return;
  QStringList list;
  for (const std::string& w : words) list << qstring_from_gbk(w);
  l->set_words(list, color_from_rgb(unsung_rgb));
}

void Runtime::set_label_fill(UnitRef label, double fill) {
  // The shape follows the outline, the same sung or not: no new shape here.
  if (TextLabel* l = label_of(impl_->unit(label))) l->set_fill(fill);
}

int Runtime::label_fill_x(UnitRef label) const {
  TextLabel* l = label_of(impl_->unit(label));
  return l ? l->fill_x() : -1;
}

void Runtime::set_label_second_line(UnitRef label, std::string_view text, bool reshape) {
  TextLabel* l = label_of(impl_->unit(label));
  if (l && l->set_second_line(qstring_from_gbk(text)) && reshape)
    impl_->refresh_color_key(label.window);
}

std::string Runtime::label_second_line(UnitRef label) const {
  TextLabel* l = label_of(impl_->unit(label));
  return l ? gbk_from_qstring(l->second_line()) : std::string();
}

namespace {

// The tray menu, made on first use and given to the tray icon when there is
// one (set_tray_icon gives it to an icon made later). It has no parent
// window, so it takes the look of `look`'s menus.
QMenu* tray_menu(QMenu*& menu, QSystemTrayIcon* tray, const QWidget* look) {
  if (!menu) {
    menu = new QMenu();
    menu->setObjectName(QStringLiteral("tray_menu"));
    if (look) menu->setStyleSheet(look->styleSheet());
    if (tray) tray->setContextMenu(menu);
  }
  return menu;
}

QString menu_caption(std::string_view caption) {
  QString text = qstring_from_gbk(caption);
  return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

}  // namespace

const QWidget* Runtime::Impl::tray_menu_look() const {
  if (WindowState* w = window(tray_window)) return w->widget;
  return windows.empty() ? nullptr : windows.begin()->second->widget.data();
}

int Runtime::add_tray_menu_item(std::string_view caption, std::function<void()> chosen) {
  QMenu* menu = tray_menu(impl_->tray_menu, impl_->tray, impl_->tray_menu_look());
  QAction* action = menu->addAction(menu_caption(caption));
  // The routine runs from the loop, after the menu has closed.
  QObject::connect(
      action, &QAction::triggered, impl_->context.get(),
      [chosen = std::move(chosen)] {
        if (chosen) chosen();
      },
      Qt::QueuedConnection);
  return static_cast<int>(menu->actions().size()) - 1;
}

void Runtime::add_tray_menu_separator() {
  tray_menu(impl_->tray_menu, impl_->tray, impl_->tray_menu_look())->addSeparator();
}

void Runtime::set_tray_menu_text(int item, std::string_view caption) {
  if (!impl_->tray_menu) return;
  const QList<QAction*> actions = impl_->tray_menu->actions();
  if (item >= 0 && item < actions.size()) actions[item]->setText(menu_caption(caption));
}

void Runtime::popup_tray_menu() {
  if (impl_->tray_menu) impl_->tray_menu->popup(QCursor::pos());
}

}  // namespace shell
