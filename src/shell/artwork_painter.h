#pragma once
// Inside the shell only: draws Tunewell's artwork with QPainter, so that the
// controls paint it crisply at their own size.
#include <QPainter>
#include <QRectF>

#include "shell/artwork.h"

namespace shell {

enum class ArtState { normal, hover, pressed, disabled };

// Paints `art` into `box` (the whole picture area of the control).
void paint_artwork(QPainter& p, Artwork art, const QRectF& box, ArtState state = ArtState::normal);

// The colours the controls share with the artwork.
QColor accent_color();
QColor accent_color_end();

}  // namespace shell
