#pragma once
// Inside the shell only: labels and transparent labels. A label paints its
// caption itself, so that a caption set to the text it already shows costs
// nothing, and so that the lyric label can draw hard-edged outlined text.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>
#include <optional>

#include "shell/routed_widget.h"
#include "shell/template_model.h"

namespace shell {

class TextLabel : public Routed<QWidget> {
 public:
  explicit TextLabel(QWidget* parent);
  // False (and nothing repainted) when the text is the one already shown.
  bool set_text(const QString& text);
  const QString& text() const { return text_; }
  bool set_text_color(const QColor& color);
  bool set_back_color(std::optional<QColor> color);
  void set_outline_color(const QColor& color);
  void set_align(Align align);
  void set_style(TextStyle style);
  // The pixels (in this label's coordinates) that show anything but `key`,
  // worked out from the drawing the label keeps for its next paint. Empty
  // optional when the label cannot tell without being rendered (it is not an
  // outlined label on an opaque background).
  std::optional<QRegion> region_unlike(QRgb key);
  // A background of the colour `key` is left unpainted (see-through in a
  // translucent window) instead of filled.
  void set_see_through(QRgb key);

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent*) override;

 private:
  void paint_outlined(QPainter& p, const QString& line);
  // The outlined line drawn once, on the background, until what it shows
  // changes: repaints and the window shape reuse it.
  const QImage& outlined_image();
  void drop_drawing();
  // The background as painted: none when it is the see-through key.
  std::optional<QColor> painted_back() const;
  // True when the label covers its area with an opaque background.
  bool opaque() const;
  QImage drawn_;
  QRect ink_;  // where drawn_ may differ from the background
  QString text_;
  QColor color_{Qt::black};
  std::optional<QColor> back_;
  std::optional<QRgb> see_through_;
  QColor outline_{Qt::black};
  Align align_ = Align::left;
  TextStyle style_ = TextStyle::plain;
  bool hover_ = false;
};

}  // namespace shell
