/*
 * A thin horizontal bar whose position stays clamped to its minimum..maximum range, moved by code
 * or by a left-button press and drag. Every change passes through move_to, which repaints and
 * reports kBarPositionChanged to the host only when the value really moves; the range setters
 * re-clamp through it too.
 */
#include "shell/slim_bar.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "shell/artwork_painter.h"

namespace shell {

// A maximum below the minimum is raised to it (minimum 10, maximum 5 gives 10..10), and the start
// position is clamped without raising an event.
SlimBar::SlimBar(QWidget* parent, SlimSkin skin, long long minimum, long long maximum,
                 long long position)
    : Routed<QWidget>(parent),
      skin_(skin),
      minimum_(minimum),
      maximum_(std::max(minimum, maximum)),
      position_(std::clamp(position, minimum_, maximum_)) {
  setCursor(Qt::PointingHandCursor);
}

void SlimBar::move_to(long long value) {
  value = std::clamp(value, minimum_, maximum_);
  // Raising the minimum from 0 to 50 while at 20 moves the position to 50 and raises the event; an
  // unchanged value raises none.
  if (value == position_) return;
  position_ = value;
  update();
  if (host_) host_->unit_event(ref_, kBarPositionChanged);
}

void SlimBar::set_position(long long value) {
  move_to(value);
}

void SlimBar::set_minimum(long long value) {
  if (value > maximum_) return;
  minimum_ = value;
  update();
  move_to(position_);
}

void SlimBar::set_maximum(long long value) {
  if (value < minimum_) return;
  maximum_ = value;
  update();
  move_to(position_);
}

// Spreads the range over width-1 pixels so the first and last pixels reach the ends: width 101,
// range 0..1000, x 50 gives 500.
long long SlimBar::value_at(int x) const {
  if (width() <= 1 || maximum_ == minimum_) return minimum_;
  const double fraction = std::clamp(x / double(width() - 1), 0.0, 1.0);
  return minimum_ + std::llround(fraction * double(maximum_ - minimum_));
}

void SlimBar::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return Routed<QWidget>::mousePressEvent(e);
  dragging_ = true;
  move_to(value_at(e->position().toPoint().x()));
}

void SlimBar::mouseMoveEvent(QMouseEvent* e) {
  // Moves arrive without a button too (mouse tracking): a release that went
  // elsewhere must not leave the bar seeking wherever the mouse passes.
  if (!(e->buttons() & Qt::LeftButton)) dragging_ = false;
  if (dragging_) move_to(value_at(e->position().toPoint().x()));
}

void SlimBar::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) dragging_ = false;
}

void SlimBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const QRectF track(rect());
  const qreal radius = track.height() / 2;
  p.setBrush(skin_ == SlimSkin::progress ? QColor(0xEC, 0xED, 0xF5) : QColor(0xDF, 0xE1, 0xEC));
  p.drawRoundedRect(track, radius, radius);
  // Nothing is filled at the minimum; the fill is at least the track's height wide so its rounded
  // ends stay whole.
  if (maximum_ <= minimum_ || position_ <= minimum_) return;
  const double fraction = double(position_ - minimum_) / double(maximum_ - minimum_);
  QRectF filled = track;
  filled.setWidth(std::max(track.height(), track.width() * fraction));
  QLinearGradient g(track.topLeft(), track.topRight());
  QColor start = accent_color();
  QColor end = accent_color_end();
  if (skin_ == SlimSkin::progress) {
    start.setAlpha(150);
    end.setAlpha(150);
  }
  g.setColorAt(0, start);
  g.setColorAt(1, end);
  p.setBrush(g);
  p.drawRoundedRect(filled, radius, radius);
}

}  // namespace shell
