// The window unit's own properties: position and size on the screen,
// visibility, background, caption, icon and drag-anywhere.
#include <QIcon>
#include <QPixmap>
#include <algorithm>

#include "shell/icon_pixmap.h"
#include "shell/qt_text.h"
#include "shell/runtime_impl.h"

namespace shell {

// Only the caption is stored as text; every other property reads as an empty string.
std::string Runtime::Impl::window_text(const WindowState& w, Prop prop) const {
  return prop == Prop::caption ? w.caption : std::string();
}

void Runtime::Impl::set_window_text(WindowState& w, Prop prop, std::string_view value) {
  // The caption is kept in the state even when there is no widget. An unchanged value returns
  // early, so the title is not set again.
  if (prop != Prop::caption || w.caption == value) return;
  w.caption = std::string(value);
  if (w.widget) w.widget->setWindowTitle(qstring_from_gbk(value));
}

// Numbers are read from the live widget, so every property reads 0 when there is none. The
// background colour comes from the palette's Window role.
long long Runtime::Impl::window_number(const WindowState& w, Prop prop) const {
  QWidget* win = w.widget;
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

void Runtime::Impl::set_window_number(WindowState& w, Prop prop, long long value) {
  QWidget* win = w.widget;
  if (!win) return;
  const UnitRef ref{w.id, w.tmpl->unit};
  const WindowId id = w.id;
  // Geometry uses this int form of the value, while the background colour takes the full value.
  const int v = clamp_int(value);
  switch (prop) {
    case Prop::left:
    case Prop::top: {
      const QPoint to = prop == Prop::left ? QPoint(v, win->y()) : QPoint(win->x(), v);
      // A move to the current position does nothing and raises no event. A real move raises
      // kWindowMoved itself, the same way the hand drag does.
      if (to == win->pos()) return;
      win->move(to);
      raise(ref, kWindowMoved, {});
      return;
    }
    case Prop::width:
    case Prop::height: {
      // A negative size is raised to 0. For example, a width of -5 becomes QSize(0, height).
      const QSize to = prop == Prop::width ? QSize(std::max(v, 0), win->height())
                                           : QSize(win->width(), std::max(v, 0));
      if (to == win->size()) return;
      win->resize(to);
      refresh_color_key(id);
      // kWindowResized is raised only if window(id) still finds the window after the resize and
      // the colour-key refresh.
      if (window(id)) raise(ref, kWindowResized, {});
      return;
    }
    case Prop::back_color: {
      QPalette pal = win->palette();
      pal.setColor(QPalette::Window, color_from_rgb(value));
      win->setPalette(pal);
      refresh_color_key(id);
      return;
    }
    default:
      return;
  }
}

// Without a widget, visible, minimized and disabled read false. drag_anywhere lives in the state
// and reads as stored.
bool Runtime::Impl::window_flag(const WindowState& w, Prop prop) const {
  QWidget* win = w.widget;
  switch (prop) {
    case Prop::visible:
      return win && win->isVisible();
    case Prop::minimized:
      return win && win->isMinimized();
    case Prop::disabled:
      return win && !win->isEnabled();
    case Prop::drag_anywhere:
      return w.drag_anywhere;
    default:
      return false;
  }
}

void Runtime::Impl::set_window_flag(WindowState& w, Prop prop, bool value) {
  QWidget* win = w.widget;
  // Every setter needs a widget, so without one even drag_anywhere cannot be set.
  if (!win) return;
  switch (prop) {
    // Showing a window or taking it out of the minimized state goes through show_window; hiding
    // calls hide directly.
    case Prop::visible:
      if (value)
        show_window(w);
      else
        win->hide();
      return;
    case Prop::minimized:
      if (value)
        win->showMinimized();
      else
        show_window(w);
      return;
    case Prop::disabled:
      win->setEnabled(!value);
      return;
    case Prop::drag_anywhere:
      w.drag_anywhere = value;
      return;
    default:
      return;
  }
}

std::string Runtime::Impl::window_bytes(const WindowState& w, Prop prop) const {
  return prop == Prop::icon ? w.icon_png : std::string();
}

void Runtime::Impl::set_window_bytes(WindowState& w, Prop prop, const std::string& value) {
  if (prop != Prop::icon || !w.widget) return;
  const QPixmap icon = icon_pixmap(value);
  // Bytes that icon_pixmap cannot turn into a pixmap are ignored and the old icon stays. Accepted
  // bytes are kept as given, so window_bytes returns them unchanged.
  if (icon.isNull()) return;
  w.icon_png = value;
  w.widget->setWindowIcon(QIcon(icon));
}

}  // namespace shell
