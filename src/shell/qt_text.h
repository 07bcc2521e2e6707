#pragma once
// Inside the shell only: the edge between the program's GBK texts and Qt's
// QString, and the mapping of template colours and fonts onto Qt.
#include <QColor>
#include <QFont>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/template_model.h"

namespace shell {

QString qstring_from_gbk(std::string_view gbk);
std::string gbk_from_qstring(const QString& text);
QString qstring_from_u8(std::u8string_view utf8);

// Colours are 0xRRGGBB numbers in the program.
QColor color_from_rgb(long long rgb);
long long rgb_from_color(const QColor& color);

// The desktop's CJK font stands in for the design's Windows families.
inline constexpr const char* kCjkFamily = "Noto Sans CJK SC";
QFont font_of(const FontChoice& choice);

}  // namespace shell
