#pragma once
// Inside the shell only: picture boxes (design artwork, or a decoded picture)
// and picture buttons (artwork per state; the two-state kind flips its pressed
// state on each click before the click event runs).
#include <QAbstractButton>
#include <QPixmap>

#include "shell/artwork.h"
#include "shell/routed_widget.h"

namespace shell {

class PictureBox : public Routed<QWidget> {
 public:
  PictureBox(QWidget* parent, Artwork design, Artwork placeholder);
  // Decodes JPEG or PNG bytes; empty or undecodable bytes clear the picture.
  // True when a picture was decoded.
  bool set_picture(const QByteArray& bytes);
  bool has_picture() const { return !picture_.isNull(); }
  void set_clickable(bool clickable);

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  Artwork design_;
  Artwork placeholder_;
  QPixmap picture_;
  bool clickable_ = false;
  bool hover_ = false;
};

class PictureButton : public Routed<QAbstractButton> {
 public:
  PictureButton(QWidget* parent, Artwork normal, Artwork pressed, bool two_state);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Artwork normal_;
  Artwork pressed_;
};

}  // namespace shell
