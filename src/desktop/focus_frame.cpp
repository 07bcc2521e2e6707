/*
 * Draws a rounded highlight frame two pixels outside a widget of the same window. It lets mouse
 * events through and takes no focus, so it never gets in the way of what it marks.
 */
#include "desktop/focus_frame.h"

#include <QPainter>

namespace desktop {
namespace {

constexpr int kMargin = 2;
constexpr QRgb kFrameColour = 0x6C5CE7;

}  // namespace

FocusFrame::FocusFrame(QWidget* window) : QWidget(window) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  hide();
}

void FocusFrame::follow(QWidget* target) {
  target_ = target;
  // A missing, hidden or other-window target hides the frame.
  if (!target || !target->isVisible() || target->window() != parentWidget()) {
    hide();
    return;
  }
  const QPoint at = target->mapTo(parentWidget(), QPoint(0, 0));
  setGeometry(QRect(at, target->size()).adjusted(-kMargin, -kMargin, kMargin, kMargin));
  raise();
  show();
  update();
}

void FocusFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(kFrameColour), kMargin));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
}

}  // namespace desktop
