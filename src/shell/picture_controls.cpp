/*
 * Paints the shell's picture controls. A box shows a decoded picture, cropped to fill it with
 * rounded corners, and falls back to its design artwork or its placeholder. A button paints its
 * artwork in the state of the moment. Both route their events through Routed. The box tracks hover
 * only once it is made clickable, and the button uses its pressed artwork only while it is
 * checkable and checked.
 */
#include "shell/picture_controls.h"

#include <QPainter>
#include <QPainterPath>

#include "shell/artwork_painter.h"

namespace shell {

PictureBox::PictureBox(QWidget* parent, Artwork design, Artwork placeholder)
    : Routed<QWidget>(parent), design_(design), placeholder_(placeholder) {}

bool PictureBox::set_picture(const QByteArray& bytes) {
  QPixmap decoded;
  // Empty bytes skip decoding; a failed decode leaves decoded null, and a null picture clears the
  // one shown before.
  if (!bytes.isEmpty()) decoded.loadFromData(bytes);
  picture_ = decoded;
  update();
  return !picture_.isNull();
}

void PictureBox::set_clickable(bool clickable) {
  clickable_ = clickable;
  if (clickable_) setCursor(Qt::PointingHandCursor);
}

void PictureBox::enterEvent(QEnterEvent* e) {
  // Hover is tracked only for a clickable box, so a plain box never paints the hover state.
  if (clickable_) {
    hover_ = true;
    update();
  }
  Routed<QWidget>::enterEvent(e);
}

void PictureBox::leaveEvent(QEvent* e) {
  // Leaving clears hover even if the box stopped being clickable while the pointer was over it.
  if (hover_) {
    hover_ = false;
    update();
  }
  Routed<QWidget>::leaveEvent(e);
}

void PictureBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRectF box(rect());
  if (!picture_.isNull()) {
    // Fill the box, cropping the longer side, with softly rounded corners.
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    // The corner radius is 14% of the shorter side: a 100×60 box gets a radius of 8.4.
    const qreal radius = std::min(box.width(), box.height()) * 0.14;
    clip.addRoundedRect(box, radius, radius);
    p.setClipPath(clip);
    // Expanding keeps the aspect ratio and covers the whole box: a 200×100 picture in a 100×100
    // box stays 200×100. Centring it shifts it 50 to the left, so its sides are clipped.
    QSizeF scaled = QSizeF(picture_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    QRectF target(QPointF(0, 0), scaled);
    target.moveCenter(box.center());
    p.drawPixmap(target, picture_, QRectF(picture_.rect()));
    return;
  }
  // The design's artwork wins; the placeholder shows only when the design has none.
  const Artwork art = design_ != Artwork::none ? design_ : placeholder_;
  paint_artwork(p, art, box, hover_ ? ArtState::hover : ArtState::normal);
}

PictureButton::PictureButton(QWidget* parent, Artwork normal, Artwork pressed, bool two_state)
    : Routed<QAbstractButton>(parent), normal_(normal), pressed_(pressed) {
  setCheckable(two_state);
  // WA_Hover makes Qt repaint on entering and leaving, so the underMouse() check below is
  // reflected at once.
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

void PictureButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  ArtState state = ArtState::normal;
  // Disabled outranks pressed, and pressed outranks hover.
  if (!isEnabled())
    state = ArtState::disabled;
  else if (isDown())
    state = ArtState::pressed;
  else if (underMouse())
    state = ArtState::hover;
  const Artwork art =
      isCheckable() && isChecked() && pressed_ != Artwork::none ? pressed_ : normal_;
  paint_artwork(p, art, QRectF(rect()), state);
}

}  // namespace shell
