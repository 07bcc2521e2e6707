// Colour-key transparency where the desktop blends: the window gets an alpha
// channel and the key colour is never painted, so what shows through is the
// desktop itself, edges blended. No shape is needed, and none is set.
#include "shell/translucency.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QString>
#include <cstdlib>
#include <memory>

#include "shell/runtime_impl.h"
#include "shell/text_label.h"

namespace shell {
namespace {

// The screen number of the X display name (":1.0" → 0, ":1.2" → 2).
int x_screen_number() {
  const QString display = QString::fromLocal8Bit(std::getenv("DISPLAY"));
  const qsizetype dot = display.lastIndexOf(QLatin1Char('.'));
  if (dot <= display.lastIndexOf(QLatin1Char(':'))) return 0;
  return display.mid(dot + 1).toInt();
}

bool x11_compositing_manager_running() {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return false;
  const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(x_screen_number());
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
      xcb_intern_atom_reply(
          c, xcb_intern_atom(c, 1, static_cast<uint16_t>(name.size()), name.data()), nullptr),
      &std::free);
  if (!atom || atom->atom == XCB_ATOM_NONE) return false;
  const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr),
      &std::free);
  return owner && owner->owner != XCB_WINDOW_NONE;
}

}  // namespace

bool desktop_blends_windows() {
  const QString platform = QGuiApplication::platformName();
  if (platform.startsWith(QLatin1String("wayland"))) return true;
  if (platform == QLatin1String("xcb")) return x11_compositing_manager_running();
  return false;
}

bool Runtime::Impl::blend_color_key(WindowState& w) {
  QWidget* win = w.widget;
  if (!w.blend_decided) {
    w.blend_decided = true;
    // The native window takes its pixel format when it is made: only one not
    // made yet can get an alpha channel.
    w.blended = desktop_blends_windows() && !win->testAttribute(Qt::WA_WState_Created);
    if (w.blended) {
      // An X11 window manager would frame the strip or cast a shadow around
      // it (Weston's does): the window goes past it, and is dragged by hand.
      if (QGuiApplication::platformName() == QLatin1String("xcb"))
        win->setWindowFlag(Qt::X11BypassWindowManagerHint);
      win->setAttribute(Qt::WA_TranslucentBackground);
      win->setAutoFillBackground(false);
      win->clearMask();
    }
  }
  if (!w.blended) return false;
  for (TextLabel* label : win->findChildren<TextLabel*>()) label->set_see_through(*w.color_key);
  return true;
}

}  // namespace shell
