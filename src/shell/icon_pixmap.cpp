/*
 * Decodes icon image bytes into a pixmap and keeps only the last bytes and their picture, so the
 * same bytes given again skip decoding.
 */
#include "shell/icon_pixmap.h"

namespace shell {

QPixmap icon_pixmap(const std::string& bytes) {
  static std::string last_bytes;
  static QPixmap last;
  // Bytes that failed to decode leave a null picture, so they are tried again on every call.
  if (bytes != last_bytes || last.isNull()) {
    last = QPixmap();
    last.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                      static_cast<uint>(bytes.size()));
    last_bytes = bytes;
  }
  return last;
}

}  // namespace shell
