#pragma once
// Inside the shell only: labels and transparent labels. A label paints its
// caption itself, so that a caption set to the text it already shows costs
// nothing, and so that the lyric label can draw hard-edged outlined text.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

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
  // The karaoke fill of an outlined line: `words` are its pieces in order
  // (together the line), `fill` how many of them are sung, 2.5 being two and
  // half the third. The sung part shows in the text colour, the rest in
  // `unsung`. A negative fill draws the whole line in the text colour, as
  // without words.
  void set_words(const QStringList& words, const QColor& unsung);
  void set_fill(double fill);
  double fill() const { return fill_; }
  // The x (label coordinates) the fill reaches; -1 without a fill.
  int fill_x();
  // A second, smaller line under the line (a translation), shown while the
  // line shows; "" for none. False when it is the one already set.
  bool set_second_line(const QString& text);
  const QString& second_line() const { return second_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent*) override;

 private:
  void paint_outlined(QPainter& p, const QString& line, const QColor& color, const QFont& font,
                      const QRectF& area, bool word_edges);
  // Both lines as the label shows them, in `color`.
  void paint_lines(QPainter& p, const QColor& color, bool word_edges);
  bool filling() const { return fill_ >= 0 && !words_.isEmpty(); }
  QRect fill_area(int from_x, int to_x) const;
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
  QStringList words_;
  QColor unsung_;
  double fill_ = -1;
  QImage sung_;               // the line in the text colour, over drawn_ in the unsung one
  std::vector<qreal> edges_;  // x of each word's start, and of the last one's end
  QString second_;
};

}  // namespace shell
