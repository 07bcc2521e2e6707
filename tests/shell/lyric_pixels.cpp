/*
 * These helpers read pixels straight off a screenshot, always clipped to the image and with alpha
 * masked away by 0xFFFFFF. ink_box grows a rectangle over every pixel that differs from the
 * background, and pixels_of counts exact colour matches. sung_share reuses ink_box, then finds the
 * rightmost sung-blue pixel on seven rows around the ink's middle to measure how far the fill has
 * moved.
 */
#include "lyric_pixels.h"

#include <QColor>
#include <algorithm>

namespace shell_test {

// Joining 1×1 rectangles into an empty QRect yields the tight bounding box, which stays empty when
// no pixel differs.
QRect ink_box(const QImage& screen, QRgb background, const QRect& area) {
  QRect box;
  const QRect inside = area.intersected(screen.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      if ((screen.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) box |= QRect(x, y, 1, 1);
  return box;
}

int pixels_of(const QImage& screen, QRgb colour, const QRect& area) {
  int n = 0;
  const QRect inside = area.intersected(screen.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      if ((screen.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
  return n;
}

double sung_share(const QImage& screen, QRgb background, const QRect& area) {
  const QRect ink = ink_box(screen, background, area);
  // Widths of 0 and 1 return -1, which also keeps the division below from being by zero.
  if (ink.width() < 2) return -1;
  int sung_right = ink.left();
  const int middle = ink.center().y();
  // The seven rows from middle - 3 to middle + 3 make a thin sung stroke hard to miss.
  for (int y = middle - 3; y <= middle + 3; ++y)
    for (int x = ink.left(); x <= ink.right(); ++x) {
      const QColor c = QColor::fromRgb(screen.pixel(x, y));
      // The unsung near-white keeps its red near its blue, also where it
      // blends into the dark outline; the sung blue has little red.
      if (c.blue() > 200 && c.red() < 140) sung_right = std::max(sung_right, x);
    }
  // For example, ink from x = 10 to 109 with sung pixels reaching x = 59 gives 49 / 99 ≈ 0.49, and
  // a fill reaching x = 109 gives 1.
  return double(sung_right - ink.left()) / double(ink.width() - 1);
}

}  // namespace shell_test
