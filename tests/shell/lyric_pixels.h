#pragma once
// Reading the lyric line off a screen image, for the tests on real window
// systems: where the line's ink lies and whether the key grey shows.
#include <QImage>
#include <QRect>

namespace shell_test {

// The key grey that must never reach the screen.
inline constexpr QRgb kKeyGrey = 0x808080;

// The bounding box of the pixels of `area` that are not `background`; empty
// when there are none.
QRect ink_box(const QImage& screen, QRgb background, const QRect& area);
// How many pixels of `area` show `colour` (alpha ignored).
int pixels_of(const QImage& screen, QRgb colour, const QRect& area);
// The share of the line's ink in `area` that shows the sung colour (the lyric
// label's light blue) on the rows through the ink's middle: how far the
// karaoke fill has reached, read off the screen. -1 without ink.
double sung_share(const QImage& screen, QRgb background, const QRect& area);

}  // namespace shell_test
