// Moving a window by a press on it. The window system moves it where it can
// (any X11 window manager, every Wayland compositor); with none there (a bare X
// server) the runtime follows the pointer itself until the button is let go.
#include <QMouseEvent>
#include <QWindow>

#include "shell/runtime_impl.h"

namespace shell {

void Runtime::Impl::start_window_drag(WindowState& w, QPoint global) {
  QWindow* native = w.widget ? w.widget->windowHandle() : nullptr;
  if (!native) return;
  // A window manager moves only the windows it manages.
  if (!native->flags().testFlag(Qt::X11BypassWindowManagerHint) && native->startSystemMove())
    return;
  w.hand_drag = global - w.widget->pos();
}

bool Runtime::Impl::hand_drag_event(WindowState& w, QEvent* e) {
  if (!w.hand_drag || !w.widget) return false;
  auto* me = static_cast<QMouseEvent*>(e);
  if (e->type() == QEvent::MouseButtonRelease || !(me->buttons() & Qt::LeftButton)) {
    w.hand_drag.reset();
    return e->type() == QEvent::MouseButtonRelease;
  }
  if (e->type() != QEvent::MouseMove) return false;
  const QPoint to = me->globalPosition().toPoint() - *w.hand_drag;
  if (to == w.widget->pos()) return true;
  w.widget->move(to);
  // A move the runtime makes is not reported by Qt as the user's: raise it.
  raise({w.id, w.tmpl->unit}, kWindowMoved, {});
  return true;
}

}  // namespace shell
