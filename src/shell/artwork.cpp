/*
 * Draws each of the program's pictures with QPainter from proportions of its box, so one routine
 * serves any size, and can encode any of them as PNG bytes. paint_artwork is the single entry
 * point: it saves the painter, turns on antialiasing, hands off by Artwork to one private painter,
 * then restores. As a result, the pens, brushes and hints each painter sets never reach the
 * caller. Button painters take an ArtState and tint through shade or glyph_color, while the logo,
 * icon, cover and bars ignore it. artwork_png paints into a transparent image and saves it as PNG,
 * and app_icon_png keeps one 256-pixel copy.
 */
#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "shell/artwork_painter.h"

namespace shell {
namespace {

// The two ends of the accent gradient, which controls reach through accent_color and
// accent_color_end; kGlyph is the resting colour of the line glyphs.
const QColor kAccent(0x63, 0x66, 0xF1);
const QColor kAccentEnd(0x8B, 0x5C, 0xF6);
const QColor kGlyph(0x3F, 0x43, 0x58);

// Tints a fill for a button state: hover lightens by 12 percent and pressed darkens by the factor
// 115. Disabled swaps in one fixed grey whatever the input, and normal returns the colour as
// given.
QColor shade(QColor c, ArtState state) {
  switch (state) {
    case ArtState::hover:
      return c.lighter(112);
    case ArtState::pressed:
      return c.darker(115);
    case ArtState::disabled:
      return QColor(0xB8, 0xBB, 0xC8);
    case ArtState::normal:
      break;
  }
  return c;
}

// Unlike shade, hover recolours the glyph to the accent and pressed to a darker accent, while
// normal uses kGlyph.
QColor glyph_color(ArtState state) {
  if (state == ArtState::hover) return kAccent;
  if (state == ArtState::pressed) return kAccent.darker(120);
  if (state == ArtState::disabled) return QColor(0xB8, 0xBB, 0xC8);
  return kGlyph;
}

// A square of side `side` centred at `c`.
QRectF square_at(QPointF c, qreal side) {
  // For c (50, 50) and side 20 this gives the rectangle (40, 40, 20, 20).
  return QRectF(c.x() - side / 2, c.y() - side / 2, side, side);
}

// Two beamed eighth notes in the unit square, mapped onto `r`.
QPainterPath note_path(const QRectF& r) {
  // The notes are built in unit coordinates so each caller only picks the square. Heads, stems and
  // beam overlap, and winding fill with simplified() merges them into one outline, so the
  // translucent brushes used by the folder and cover cover it evenly.
  QPainterPath unit;
  auto head = [&](QPointF c) {
    QPainterPath e;
    // Each head is an ellipse made at the origin, rotated by 22 degrees and only then moved to its
    // centre, because QTransform applies the later rotate to the point before the translate.
    e.addEllipse(QPointF(0, 0), 0.15, 0.105);
    QTransform t;
    t.translate(c.x(), c.y());
    t.rotate(-22);
    unit.addPath(t.map(e));
  };
  head({0.27, 0.79});
  head({0.73, 0.69});
  const qreal stem = 0.075;
  // Stems rise from each head's right side; the beam's left end starts exactly at the first stem's
  // top so the two join.
  unit.addRect(QRectF(0.345, 0.24, stem, 0.55));
  unit.addRect(QRectF(0.805, 0.14, stem, 0.55));
  QPainterPath beam;
  beam.moveTo(0.345, 0.24);
  beam.lineTo(0.88, 0.12);
  beam.lineTo(0.88, 0.29);
  beam.lineTo(0.345, 0.41);
  beam.closeSubpath();
  unit.addPath(beam);
  unit.setFillRule(Qt::WindingFill);
  QTransform t;
  t.translate(r.left(), r.top());
  // Points are scaled, then shifted: unit (0.27, 0.79) in a 100-square at (10, 10) lands at (37,
  // 89).
  t.scale(r.width(), r.height());
  return t.map(unit).simplified();
}

void filled_circle_button(QPainter& p, const QRectF& circle, ArtState state) {
  QLinearGradient g(circle.topLeft(), circle.bottomRight());
  g.setColorAt(0, shade(kAccent, state));
  g.setColorAt(1, shade(kAccentEnd, state));
  // A soft shadow under the disc lifts it off the bar.
  if (state != ArtState::disabled) {
    // The shadow's centre sits 6 percent of the height below the disc and its radius is 56 percent
    // of the width; it stays solid out to 80 percent of that radius, then fades to nothing.
    QRadialGradient shadow(circle.center() + QPointF(0, circle.height() * 0.06),
                           circle.width() * 0.56);
    shadow.setColorAt(0.80, QColor(0x63, 0x66, 0xF1, 70));
    shadow.setColorAt(1.0, QColor(0x63, 0x66, 0xF1, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    // The shadow ellipse reaches 6 percent past each side, 2 percent above and 10 percent below,
    // so it shows mostly under the disc.
    p.drawEllipse(circle.adjusted(-circle.width() * 0.06, -circle.width() * 0.02,
                                  circle.width() * 0.06, circle.width() * 0.1));
  }
  // The pen stays off after this, and paint_play's pause bars rely on that to fill without an
  // outline.
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawEllipse(circle);
}

void paint_play(QPainter& p, const QRectF& box, ArtState state, bool pause) {
  // Play and pause share one disc position so that swapping them never jumps.
  const qreal d = std::min(box.width(), box.height()) * (pause ? 44.0 / 48.0 : 1.0) - 2;
  QRectF circle(box.left() + 1, box.top() + 1, d, d);
  filled_circle_button(p, circle, state);
  p.setBrush(Qt::white);
  const QPointF c = circle.center();
  if (pause) {
    const qreal h = d * 0.36, w = d * 0.1, gap = d * 0.09;
    // Each bar is a tenth of the disc wide and sits 9 percent of the diameter to one side of the
    // centre.
    p.drawRoundedRect(QRectF(c.x() - gap - w, c.y() - h / 2, w, h), w / 3, w / 3);
    p.drawRoundedRect(QRectF(c.x() + gap, c.y() - h / 2, w, h), w / 3, w / 3);
  } else {
    const qreal h = d * 0.38;
    QPainterPath tri;
    // The triangle runs from 0.36h left of centre to a tip 0.56h right, so it looks centred in the
    // disc; the round-joined white pen softens its corners.
    tri.moveTo(c.x() - h * 0.36, c.y() - h / 2);
    tri.lineTo(c.x() + h * 0.56, c.y());
    tri.lineTo(c.x() - h * 0.36, c.y() + h / 2);
    tri.closeSubpath();
    p.setPen(QPen(Qt::white, d * 0.04, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tri);
  }
}

// Previous and next: a bar and two triangles, centred level with the play disc.
void paint_skip(QPainter& p, const QRectF& box, ArtState state, bool next) {
  // Centre y is 22/48 of the height: 22 in a 48-high box, which is the centre of a pause disc
  // drawn at that height.
  const qreal s = std::min(box.width(), box.height()) * 0.42;
  const QPointF c(box.center().x(), box.top() + box.height() * 22.0 / 48.0);
  QPainterPath path;
  const qreal half = s / 2;
  auto triangle = [&](qreal tip_x, qreal base_x) {
    path.moveTo(base_x, c.y() - half * 0.8);
    path.lineTo(tip_x, c.y());
    path.lineTo(base_x, c.y() + half * 0.8);
    path.closeSubpath();
  };
  // dir mirrors every x offset, so one set of numbers draws both arrows.
  const qreal dir = next ? 1 : -1;
  // The inner triangle goes from base -0.75*half to tip 0.15*half, the outer from base 0.05*half
  // to tip 0.95*half. With a 48 box, s = 20.16 and half = 10.08, so the outer tip of next sits
  // about 9.6 right of centre.
  triangle(c.x() + dir * half * 0.15, c.x() - dir * half * 0.75);
  triangle(c.x() + dir * half * 0.95, c.x() + dir * half * 0.05);
  QColor color = glyph_color(state);
  p.setPen(QPen(color, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(color);
  p.drawPath(path);
  // The bar stands just beyond the outer tip, at 1.05*half, on the side the arrows point.
  const qreal bar_x = c.x() + dir * half * 1.05;
  p.drawRoundedRect(QRectF(bar_x - s * 0.06, c.y() - half * 0.8, s * 0.12, half * 1.6), s * 0.04,
                    s * 0.04);
}

void paint_speaker(QPainter& p, const QRectF& box, ArtState state, bool muted) {
  const qreal s = std::min(box.width(), box.height()) * 0.5;
  // The speaker sits 0.18s left of centre to leave room on its right for the waves or the cross.
  const QPointF c(box.center().x() - s * 0.18, box.top() + box.height() * 22.0 / 48.0);
  QColor color = glyph_color(state);
  QPainterPath cone;
  cone.moveTo(c.x() - s * 0.42, c.y() - s * 0.16);
  cone.lineTo(c.x() - s * 0.18, c.y() - s * 0.16);
  cone.lineTo(c.x() + s * 0.12, c.y() - s * 0.42);
  cone.lineTo(c.x() + s * 0.12, c.y() + s * 0.42);
  cone.lineTo(c.x() - s * 0.18, c.y() + s * 0.16);
  cone.lineTo(c.x() - s * 0.42, c.y() + s * 0.16);
  cone.closeSubpath();
  p.setPen(QPen(color, s * 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(color);
  p.drawPath(cone);
  p.setBrush(Qt::NoBrush);
  // Muted draws a red cross 0.5s right of the cone's centre and returns before any waves are
  // drawn.
  if (muted) {
    const QPointF x(c.x() + s * 0.5, c.y());
    const qreal r = s * 0.17;
    p.setPen(QPen(QColor(0xE5, 0x48, 0x4D), s * 0.1, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(x + QPointF(-r, -r), x + QPointF(r, r));
    p.drawLine(x + QPointF(-r, r), x + QPointF(r, -r));
    return;
  }
  p.setPen(QPen(color, s * 0.08, Qt::SolidLine, Qt::RoundCap));
  for (int i = 1; i <= 2; ++i) {
    const qreal r = s * (0.2 + 0.2 * i);
    QRectF arc(c.x() + s * 0.05 - r, c.y() - r, 2 * r, 2 * r);
    // Angles are in sixteenths of a degree, so each arc spans -45 to +45 degrees and opens to the
    // right; the radii are 0.4s and 0.6s.
    p.drawArc(arc, -45 * 16, 90 * 16);
  }
}

void paint_magnifier(QPainter& p, const QRectF& box, ArtState state) {
  const qreal s = std::min(box.width(), box.height()) * 0.78;
  const QPointF c = box.center();
  // Disabled falls through to the same colour as normal.
  QColor color = state == ArtState::hover     ? QColor(Qt::white)
                 : state == ArtState::pressed ? QColor(0xD0, 0xD2, 0xFF)
                                              : QColor(0xF0, 0xF1, 0xFF);
  p.setPen(QPen(color, s * 0.13, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  const qreal r = s * 0.3;
  const QPointF ring(c.x() - s * 0.08, c.y() - s * 0.08);
  p.drawEllipse(ring, r, r);
  // The handle starts 0.72r along each axis, about 1.02r from the ring's centre and so just at the
  // ring, and runs out to 1.55r.
  p.drawLine(ring + QPointF(r * 0.72, r * 0.72), ring + QPointF(r * 1.55, r * 1.55));
}

void paint_rounded_gradient(QPainter& p, const QRectF& r, qreal radius) {
  QLinearGradient g(r.topLeft(), r.bottomRight());
  g.setColorAt(0, kAccent);
  g.setColorAt(1, kAccentEnd);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(r, radius, radius);
}

void paint_app_icon(QPainter& p, const QRectF& box) {
  const qreal s = std::min(box.width(), box.height());
  // The rounded square fills 94 percent of the shorter side, with a corner radius of 0.22 of it.
  QRectF r = square_at(box.center(), s * 0.94);
  paint_rounded_gradient(p, r, s * 0.22);
  // A soft light from the top-left corner.
  QRadialGradient glow(r.topLeft() + QPointF(s * 0.2, s * 0.1), s * 0.9);
  // The glow is drawn over the same rounded square with the pen still off from
  // paint_rounded_gradient, so the light stays inside its corners.
  glow.setColorAt(0, QColor(255, 255, 255, 60));
  glow.setColorAt(1, QColor(255, 255, 255, 0));
  p.setBrush(glow);
  p.drawRoundedRect(r, s * 0.22, s * 0.22);
  // Sound waves behind the note.
  p.setBrush(Qt::NoBrush);
  for (int i = 0; i < 2; ++i) {
    // The inner wave has alpha 90 and the outer 55, at radii 0.30s and 0.40s.
    p.setPen(QPen(QColor(255, 255, 255, 90 - 35 * i), s * 0.035, Qt::SolidLine, Qt::RoundCap));
    const qreal rr = s * (0.30 + 0.1 * i);
    // Each ring is two 70-degree arcs, starting at 20 and at 200 degrees, on opposite sides of a
    // centre nudged 0.02s right and down.
    p.drawArc(square_at(r.center() + QPointF(s * 0.02, s * 0.02), 2 * rr), 20 * 16, 70 * 16);
    p.drawArc(square_at(r.center() + QPointF(s * 0.02, s * 0.02), 2 * rr), 200 * 16, 70 * 16);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawPath(note_path(square_at(r.center(), s * 0.5)));
}

void paint_logo(QPainter& p, const QRectF& box) {
  const qreal s = std::min(box.width(), box.height());
  QRectF r = square_at(box.center(), s);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  // A white rounded tile, with the note painted in the accent gradient over 64 percent of its
  // side.
  p.drawRoundedRect(r, s * 0.26, s * 0.26);
  QLinearGradient g(r.topLeft(), r.bottomRight());
  g.setColorAt(0, kAccent);
  g.setColorAt(1, kAccentEnd);
  p.setBrush(g);
  p.drawPath(note_path(square_at(r.center(), s * 0.64)));
}

void paint_folder(QPainter& p, const QRectF& box, ArtState state) {
  const qreal s = std::min(box.width(), box.height());
  QRectF r = square_at(box.center(), s);
  // The back panel and its tab share one colour. The front panel starts 0.13s lower, so the back's
  // top strip and the tab show above it.
  const QRectF back(r.left() + s * 0.06, r.top() + s * 0.16, s * 0.88, s * 0.7);
  QPainterPath tab;
  tab.addRoundedRect(QRectF(back.left(), back.top() - s * 0.06, s * 0.38, s * 0.2), s * 0.05,
                     s * 0.05);
  p.setPen(Qt::NoPen);
  p.setBrush(shade(QColor(0xF5, 0xA6, 0x23), state));
  p.drawPath(tab);
  p.drawRoundedRect(back, s * 0.07, s * 0.07);
  const QRectF front(back.left(), back.top() + s * 0.13, back.width(), back.height() - s * 0.13);
  QLinearGradient g(front.topLeft(), front.bottomLeft());
  g.setColorAt(0, shade(QColor(0xFF, 0xD2, 0x5E), state));
  g.setColorAt(1, shade(QColor(0xFB, 0xB9, 0x2E), state));
  p.setBrush(g);
  p.drawRoundedRect(front, s * 0.07, s * 0.07);
  // A near-white note at alpha 230, 36 percent of the side, centred on the front panel.
  p.setBrush(QColor(255, 255, 255, 230));
  p.drawPath(note_path(square_at(front.center(), s * 0.36)));
}

void paint_cover_placeholder(QPainter& p, const QRectF& box) {
  const qreal s = std::min(box.width(), box.height());
  QRectF r = square_at(box.center(), s);
  QLinearGradient g(r.topLeft(), r.bottomRight());
  g.setColorAt(0, QColor(0xEE, 0xEF, 0xFF));
  g.setColorAt(1, QColor(0xE2, 0xE0, 0xFB));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(r, s * 0.14, s * 0.14);
  p.setBrush(QColor(0x63, 0x66, 0xF1, 150));
  // The note is drawn in the accent at alpha 150 over half the square.
  p.drawPath(note_path(square_at(r.center(), s * 0.5)));
}

void paint_top_bar(QPainter& p, const QRectF& box) {
  QLinearGradient g(box.topLeft(), box.topRight());
  g.setColorAt(0, QColor(0x4F, 0x46, 0xE5));
  g.setColorAt(1, QColor(0x7C, 0x3A, 0xED));
  // The base gradient runs left to right across the bar.
  p.fillRect(box, g);
  // A faint sheen across the upper half.
  QLinearGradient sheen(box.topLeft(), box.bottomLeft());
  sheen.setColorAt(0, QColor(255, 255, 255, 28));
  sheen.setColorAt(1, QColor(255, 255, 255, 0));
  p.fillRect(box, sheen);
}

void paint_bottom_bar(QPainter& p, const QRectF& box) {
  p.fillRect(box, QColor(0xF7, 0xF8, 0xFC));
  // A one-pixel line along the top edge separates the bar from what lies above it.
  p.fillRect(QRectF(box.left(), box.top(), box.width(), 1), QColor(0xE4, 0xE6, 0xF0));
}

}  // namespace

QColor accent_color() {
  return kAccent;
}
QColor accent_color_end() {
  return kAccentEnd;
}

void paint_artwork(QPainter& p, Artwork art, const QRectF& box, ArtState state) {
  // save and restore bracket the whole paint, so every pen, brush and the antialiasing hint end
  // here.
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  switch (art) {
    // none paints nothing and leaves the box as it was.
    case Artwork::none:
      break;
    case Artwork::play:
      paint_play(p, box, state, false);
      break;
    case Artwork::pause:
      paint_play(p, box, state, true);
      break;
    case Artwork::previous:
      paint_skip(p, box, state, false);
      break;
    case Artwork::next:
      paint_skip(p, box, state, true);
      break;
    case Artwork::speaker:
      paint_speaker(p, box, state, false);
      break;
    case Artwork::speaker_muted:
      paint_speaker(p, box, state, true);
      break;
    case Artwork::magnifier:
      paint_magnifier(p, box, state);
      break;
    case Artwork::logo:
      paint_logo(p, box);
      break;
    case Artwork::folder:
      paint_folder(p, box, state);
      break;
    case Artwork::app_icon:
      paint_app_icon(p, box);
      break;
    case Artwork::cover_placeholder:
      paint_cover_placeholder(p, box);
      break;
    case Artwork::top_bar:
      paint_top_bar(p, box);
      break;
    case Artwork::bottom_bar:
      paint_bottom_bar(p, box);
      break;
  }
  p.restore();
}

const std::string& app_icon_png() {
  // A function-local static: the PNG is painted and encoded on the first call only, and later
  // calls return the same string.
  static const std::string png = artwork_png(Artwork::app_icon, 256);
  return png;
}

std::string artwork_png(Artwork art, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // The image is filled transparent, so anything a picture leaves unpainted, such as the icon's
  // rounded corners, stays see-through in the PNG.
  image.fill(Qt::transparent);
  {
    // The painter lives in its own scope, so it has finished with the image before the image is
    // saved.
    QPainter p(&image);
    paint_artwork(p, art, QRectF(0, 0, size, size));
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  // The byte count is passed so every byte is copied, including any zero bytes.
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace shell
