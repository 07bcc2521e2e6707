// Colour-key transparency: every pixel of the key colour is see-through and
// lets clicks through to the window below. The window is shaped to the pixels
// that differ from the key (an X11 shape, so no compositor is needed); the
// shape is rebuilt whenever what the window shows changes.
#include <QBitmap>
#include <QImage>
#include <QRegion>
#include <QWindow>

#include "shell/runtime_impl.h"

namespace shell {

void Runtime::Impl::apply_color_key(WindowState& w) {
  if (!w.widget || !w.color_key) return;
  QWidget* win = w.widget;
  QImage image(win->size(), QImage::Format_RGB32);
  image.fill(*w.color_key);
  win->render(&image, QPoint(), QRegion(),
              QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
  // A bitmap's black pixels are the ones it keeps: black where the window
  // shows anything but the key.
  QImage kept(image.size(), QImage::Format_MonoLSB);
  kept.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  kept.fill(0);
  const QRgb key = *w.color_key | 0xFF000000u;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if ((row[x] | 0xFF000000u) != key) kept.setPixel(x, y, 1);
  }
  QRegion shape(QBitmap::fromImage(kept));
  // An empty region would mean "no shape" to Qt (the whole grey window); a
  // one-pixel region outside the window shows nothing at all.
  if (shape.isEmpty()) shape = QRegion(-1, -1, 1, 1);
  win->setMask(shape);
  // The widget keeps a mask set before its native window existed without
  // always passing it on; hand it to the window itself as well.
  if (QWindow* native = win->windowHandle()) native->setMask(shape);
}

void Runtime::Impl::refresh_color_key(WindowId id) {
  if (WindowState* w = window(id); w && w->color_key) apply_color_key(*w);
}

}  // namespace shell
