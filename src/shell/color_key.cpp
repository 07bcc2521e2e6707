// Colour-key transparency: every pixel of the key colour is see-through and
// lets clicks through to the window below. The window is shaped to the pixels
// that differ from the key (an X11 shape, so no compositor is needed); the
// shape is rebuilt whenever what the window shows changes.
#include <QBitmap>
#include <QImage>
#include <QRegion>
#include <QWindow>

#include "shell/runtime_impl.h"
#include "shell/text_label.h"

namespace shell {
namespace {

// The shape from what the labels keep for their next paint, without rendering
// the window: possible when the window's background is the key and every
// child is a label that can tell its own pixels. Empty optional otherwise.
std::optional<QRegion> shape_from_labels(QWidget* win, QRgb key) {
  if ((win->palette().color(QPalette::Window).rgb() | 0xFF000000u) != (key | 0xFF000000u))
    return std::nullopt;
  QRegion shape;
  // Children in stacking order: a later one covers the ones below it.
  for (QObject* child : win->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (!widget || widget->isWindow() || !widget->isVisibleTo(win)) continue;
    auto* label = dynamic_cast<TextLabel*>(widget);
    if (!label || !label->findChildren<QWidget*>().isEmpty()) return std::nullopt;
    const std::optional<QRegion> own = label->region_unlike(key);
    if (!own) return std::nullopt;
    const QRect area = label->geometry();
    shape = shape.subtracted(area).united(own->translated(area.topLeft()).intersected(area));
  }
  return shape.intersected(win->rect());
}

// The shape from the window rendered whole: black where it shows anything but
// the key.
QRegion shape_from_render(QWidget* win, QRgb key) {
  QImage image(win->size(), QImage::Format_RGB32);
  image.fill(key);
  win->render(&image, QPoint(), QRegion(),
              QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
  // A bitmap's black pixels are the ones it keeps: black where the window
  // shows anything but the key.
  QImage kept(image.size(), QImage::Format_MonoLSB);
  kept.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  kept.fill(0);
  key |= 0xFF000000u;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if ((row[x] | 0xFF000000u) != key) kept.setPixel(x, y, 1);
  }
  return QRegion(QBitmap::fromImage(kept));
}

}  // namespace

void Runtime::Impl::apply_color_key(WindowState& w) {
  if (!w.widget || !w.color_key) return;
  if (blend_color_key(w)) return;
  QWidget* win = w.widget;
  const std::optional<QRegion> drawn = shape_from_labels(win, *w.color_key);
  QRegion shape = drawn ? *drawn : shape_from_render(win, *w.color_key);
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
