#include "shell/text_label.h"

#include <QBitmap>
#include <QEvent>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace shell {
namespace {

Qt::Alignment qt_align(Align align) {
  switch (align) {
    case Align::center:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    case Align::right:
      return Qt::AlignRight | Qt::AlignVCenter;
    case Align::left:
      break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

// One line for display: trailing line breaks dropped (lyric lines keep them),
// inner ones shown as spaces.
QString display_line(const QString& text) {
  QString line = text;
  while (!line.isEmpty() && (line.back() == u'\n' || line.back() == u'\r')) line.chop(1);
  line.replace(QLatin1String("\r\n"), QLatin1String(" "));
  line.replace(u'\n', u' ');
  line.replace(u'\r', u' ');
  return line;
}

}  // namespace

TextLabel::TextLabel(QWidget* parent) : Routed<QWidget>(parent) {}

bool TextLabel::set_text(const QString& text) {
  if (text == text_) return false;
  text_ = text;
  if (style_ == TextStyle::outlined && !drawn_.isNull() && !hover_ && opaque()) {
    // Only where the old line or the new one has ink can the label change.
    // (Over a see-through background the whole line area is repainted, so
    // nothing of the old line can survive in the window system's buffers.)
    const QRect old_ink = ink_;
    drop_drawing();
    outlined_image();
    update(old_ink.united(ink_));
    return true;
  }
  drop_drawing();
  update();
  return true;
}

bool TextLabel::set_text_color(const QColor& color) {
  if (color == color_) return false;
  color_ = color;
  drop_drawing();
  update();
  return true;
}

bool TextLabel::set_back_color(std::optional<QColor> color) {
  if (color == back_) return false;
  back_ = color;
  drop_drawing();
  update();
  return true;
}

void TextLabel::set_see_through(QRgb key) {
  key |= 0xFF000000u;
  if (see_through_ == key) return;
  see_through_ = key;
  drop_drawing();
  update();
}

std::optional<QColor> TextLabel::painted_back() const {
  if (back_ && see_through_ && (back_->rgba() | 0xFF000000u) == *see_through_) return std::nullopt;
  return back_;
}

bool TextLabel::opaque() const {
  const std::optional<QColor> back = painted_back();
  return back && back->alpha() == 255;
}

void TextLabel::set_outline_color(const QColor& color) {
  if (color == outline_) return;
  outline_ = color;
  drop_drawing();
  update();
}

void TextLabel::set_align(Align align) {
  if (align == align_) return;
  align_ = align;
  drop_drawing();
  update();
}

void TextLabel::set_style(TextStyle style) {
  style_ = style;
  drop_drawing();
  if (style_ == TextStyle::top_bar_button) setCursor(Qt::PointingHandCursor);
}

void TextLabel::enterEvent(QEnterEvent* e) {
  if (style_ == TextStyle::top_bar_button) {
    hover_ = true;
    update();
  }
  Routed<QWidget>::enterEvent(e);
}

void TextLabel::leaveEvent(QEvent* e) {
  if (hover_) {
    hover_ = false;
    update();
  }
  Routed<QWidget>::leaveEvent(e);
}

void TextLabel::resizeEvent(QResizeEvent* e) {
  drop_drawing();
  Routed<QWidget>::resizeEvent(e);
}

void TextLabel::changeEvent(QEvent* e) {
  if (e->type() == QEvent::FontChange) drop_drawing();
  Routed<QWidget>::changeEvent(e);
}

void TextLabel::drop_drawing() {
  drawn_ = QImage();
  ink_ = QRect();
  // An outlined line on an opaque background covers every pixel it repaints:
  // nothing under it needs painting first (the fill repaints many times a second).
  setAttribute(Qt::WA_OpaquePaintEvent, style_ == TextStyle::outlined && opaque());
}

const QImage& TextLabel::outlined_image() {
  if (!drawn_.isNull() || size().isEmpty()) return drawn_;
  const std::optional<QColor> back = painted_back();
  drawn_ = QImage(size(), opaque() ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
  drawn_.fill(back ? *back : QColor(Qt::transparent));
  sung_ = QImage();
  edges_.clear();
  // A second line shows only under its line.
  if (display_line(text_).isEmpty()) return drawn_;
  if (filling()) {
    // The sung part is drawn once too: a frame of the fill is two copies.
    sung_ = drawn_.copy();
    QPainter sung(&sung_);
    paint_lines(sung, color_, true);
    QPainter p(&drawn_);
    paint_lines(p, unsung_, false);
    return drawn_;
  }
  QPainter p(&drawn_);
  paint_lines(p, color_, false);
  return drawn_;
}

void TextLabel::paint_lines(QPainter& p, const QColor& color, bool word_edges) {
  const QString line = display_line(text_);
  QRectF main = rect();
  if (!second_.isEmpty()) {
    // The translation takes the lower part in a smaller size, never filled.
    constexpr qreal kMainShare = 0.6;
    main.setHeight(height() * kMainShare);
    QFont small = font();
    small.setPixelSize(std::max(9, font().pixelSize() * 3 / 5));
    paint_outlined(p, display_line(second_), color_, small,
                   QRectF(0, main.bottom(), width(), height() - main.height()), false);
  }
  if (!line.isEmpty()) paint_outlined(p, line, color, font(), main, word_edges);
}

void TextLabel::set_words(const QStringList& words, const QColor& unsung) {
  if (words == words_ && unsung == unsung_) return;
  words_ = words;
  unsung_ = unsung;
  drop_drawing();
  update();
}

void TextLabel::set_fill(double fill) {
  if (fill == fill_) return;
  const bool was_filling = filling();
  const int old_x = fill_x();
  fill_ = fill;
  if (was_filling != filling()) {
    drop_drawing();
    update();
    return;
  }
  const int new_x = fill_x();
  if (new_x != old_x) update(fill_area(old_x, new_x));
}

QRect TextLabel::fill_area(int from_x, int to_x) const {
  const int left = std::min(from_x, to_x);
  return QRect(left - 1, 0, std::abs(to_x - from_x) + 2, height());
}

int TextLabel::fill_x() {
  if (!filling()) return -1;
  outlined_image();
  if (edges_.size() < 2) return -1;
  const double last = double(edges_.size() - 1);
  const double f = std::clamp(fill_, 0.0, last);
  const std::size_t k = std::min(static_cast<std::size_t>(f), edges_.size() - 2);
  const double part = f - double(k);
  return static_cast<int>(std::lround(edges_[k] + part * (edges_[k + 1] - edges_[k])));
}

bool TextLabel::set_second_line(const QString& text) {
  if (text == second_) return false;
  second_ = text;
  drop_drawing();
  update();
  return true;
}

std::optional<QRegion> TextLabel::region_unlike(QRgb key) {
  if (style_ != TextStyle::outlined || !opaque() || hover_) return std::nullopt;
  const QImage& image = outlined_image();
  if (image.isNull()) return QRegion();
  key |= 0xFF000000u;
  if ((back_->rgba() | 0xFF000000u) != key) return QRegion(rect());
  // Outside the ink box every pixel is the background, so only the box is
  // looked at.
  const QRect box = ink_.intersected(image.rect());
  if (box.isEmpty()) return QRegion();
  // A bitmap's black pixels are the ones it keeps.
  QImage kept(box.size(), QImage::Format_MonoLSB);
  kept.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  kept.fill(0);
  for (int y = 0; y < box.height(); ++y) {
    const auto* row =
        reinterpret_cast<const QRgb*>(image.constScanLine(box.top() + y)) + box.left();
    uchar* bits = kept.scanLine(y);
    for (int x = 0; x < box.width(); ++x)
      if ((row[x] | 0xFF000000u) != key) bits[x >> 3] |= uchar(1u << (x & 7));
  }
  return QRegion(QBitmap::fromImage(kept)).translated(box.topLeft());
}

void TextLabel::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  if (style_ == TextStyle::outlined && !hover_) {
    // The same caption repaints from the kept drawing: a copy, no text layout.
    const QImage& image = outlined_image();
    if (!image.isNull()) {
      const QRect area = e->rect();
      p.drawImage(area.topLeft(), image, area);
      if (!sung_.isNull()) {
        const QRect sung = area.intersected(QRect(0, 0, std::max(0, fill_x()), height()));
        // The sung copy holds the background too: it replaces, never blends.
        if (!opaque()) p.setCompositionMode(QPainter::CompositionMode_Source);
        if (!sung.isEmpty()) p.drawImage(sung.topLeft(), sung_, sung);
      }
      return;
    }
  }
  if (const std::optional<QColor> back = painted_back()) p.fillRect(rect(), *back);
  if (hover_) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 46));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
  }
  if (text_.isEmpty()) return;
  const QString line = display_line(text_);
  if (style_ == TextStyle::outlined) {
    paint_lines(p, color_, false);
    return;
  }
  p.setRenderHint(QPainter::TextAntialiasing);
  // A caption a little too long for its label is drawn a little smaller, and
  // one far too long loses its end.
  QFont shrunk = font();
  const int full_size = shrunk.pixelSize();
  while (QFontMetrics(shrunk).horizontalAdvance(line) > width() && full_size > 0 &&
         shrunk.pixelSize() > std::max(9, full_size * 4 / 5))
    shrunk.setPixelSize(shrunk.pixelSize() - 1);
  const QFontMetrics metrics(shrunk);
  const QString shown = metrics.horizontalAdvance(line) > width()
                            ? metrics.elidedText(line, Qt::ElideRight, width())
                            : line;
  p.setFont(shrunk);
  p.setPen(color_);
  p.drawText(rect(), static_cast<int>(qt_align(align_)) | Qt::TextSingleLine, shown);
}

// The lyric line is drawn from the font's glyph cache: in the outline colour
// at points round a circle of half the outline's width, then itself in its
// gradient (stroking the glyphs' outlines as paths cost several times as much
// for each new line). Against a colour key the outline copies are drawn
// without anti-aliasing, so no pixel outside them blends into the key grey (a
// blended fringe would show as a grey halo); the fill inside is smooth against
// the outline. Over a see-through background the outline is smooth too: its
// fringe blends with the desktop.
void TextLabel::paint_outlined(QPainter& p, const QString& line, const QColor& color,
                               const QFont& font, const QRectF& area, bool word_edges) {
  const QFontMetricsF metrics(font);
  const qreal outline = std::max<qreal>(3.0, font.pixelSize() / 8.0);
  const qreal room = area.width() - 2 * outline - 8;
  const qreal text_width = metrics.horizontalAdvance(line);
  const qreal scale = text_width > room && text_width > 0 ? room / text_width : 1.0;
  qreal x = area.left() + outline + 4;
  if (align_ == Align::center) x = area.left() + (area.width() - text_width * scale) / 2;
  if (align_ == Align::right) x = area.right() - outline - 4 - text_width * scale;
  const qreal y = area.top() +
                  (area.height() - (metrics.ascent() + metrics.descent()) * scale) / 2 +
                  metrics.ascent() * scale;

  p.save();
  p.translate(x, y);
  p.scale(scale, scale);
  QFont edge = font;
  if (opaque()) edge.setStyleStrategy(QFont::NoAntialias);
  p.setFont(edge);
  p.setPen(outline_);
  const qreal radius = outline / 2 / scale;
  constexpr int kPoints = 16;
  for (int i = 0; i < kPoints; ++i) {
    const qreal angle = 2 * M_PI * i / kPoints;
    p.drawText(QPointF(radius * std::cos(angle), radius * std::sin(angle)), line);
  }
  const QRectF box(0, -metrics.ascent(), text_width, metrics.ascent() + metrics.descent());
  QLinearGradient fill(box.topLeft(), box.bottomLeft());
  fill.setColorAt(0, color.lighter(150));
  fill.setColorAt(0.55, color);
  fill.setColorAt(1, color.darker(115));
  p.setFont(font);
  p.setPen(QPen(QBrush(fill), 0));
  p.drawText(QPointF(0, 0), line);
  p.restore();
  if (word_edges) {
    // Each word's share of the line by its own width; words that do not make
    // up the line exactly still split it in that proportion.
    const qreal total = metrics.horizontalAdvance(words_.join(QString()));
    QString prefix;
    edges_.push_back(x);
    for (const QString& word : words_) {
      prefix += word;
      const qreal share = total > 0 ? metrics.horizontalAdvance(prefix) / total : 1.0;
      edges_.push_back(x + text_width * scale * std::min<qreal>(1.0, share));
    }
  }
  // The outline reaches half its width past the glyphs' box; one more pixel
  // covers the rounding of the hard edge.
  const QRectF ink(x, y - metrics.ascent() * scale, text_width * scale,
                   (metrics.ascent() + metrics.descent()) * scale);
  ink_ |= ink.adjusted(-outline, -outline, outline, outline).toAlignedRect().adjusted(-1, -1, 1, 1);
}

}  // namespace shell
