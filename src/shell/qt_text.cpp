#include "shell/qt_text.h"

#include "platform/codepage.h"

namespace shell {

QString qstring_from_gbk(std::string_view gbk) {
  if (gbk.empty()) return {};
  std::u16string wide = platform::to_wide(gbk, platform::kCodePageGbk);
  return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

std::string gbk_from_qstring(const QString& text) {
  if (text.isEmpty()) return {};
  return platform::from_wide(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                 static_cast<std::size_t>(text.size())),
                             platform::kCodePageGbk);
}

QString qstring_from_u8(std::u8string_view utf8) {
  return QString::fromUtf8(reinterpret_cast<const char*>(utf8.data()),
                           static_cast<qsizetype>(utf8.size()));
}

QColor color_from_rgb(long long rgb) {
  return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                static_cast<int>(rgb & 0xFF));
}

long long rgb_from_color(const QColor& color) {
  return (static_cast<long long>(color.red()) << 16) | (color.green() << 8) | color.blue();
}

QFont font_of(const FontChoice& choice) {
  QFont font(QString::fromLatin1(kCjkFamily));
  if (choice.pixel_size > 0) font.setPixelSize(choice.pixel_size);
  int weight = choice.weight;
  // "微软雅黑 Light" names a weight in its family; bold still wins when asked for.
  if (qstring_from_u8(choice.family).endsWith(QLatin1String(" Light")) && weight == 400)
    weight = 300;
  font.setWeight(static_cast<QFont::Weight>(weight));
  // One face of the CJK font serves every weight: bold is emboldened from the
  // regular face instead of mapping the bold face's megabytes of glyphs too.
  font.setStyleName(QStringLiteral("Regular"));
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

}  // namespace shell
