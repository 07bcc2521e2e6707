#pragma once
// Icon pictures decoded once: the program's icon serves the application, each
// window and the tray.
#include <QPixmap>
#include <string>

namespace shell {

// The picture in `bytes` (an image file's contents), null when they are none.
// The same bytes given again share one decoded picture.
QPixmap icon_pixmap(const std::string& bytes);

}  // namespace shell
