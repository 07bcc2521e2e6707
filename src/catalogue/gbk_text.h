#pragma once
// The program's texts are GBK; this source is UTF-8. Captions and messages are
// written here in UTF-8 and converted where they are used.
#include <string>
#include <string_view>

#include "platform/codepage.h"

namespace catalogue {

inline std::string gbk(std::string_view utf8) {
  return platform::utf8_to_gbk_bytes(utf8);
}

}  // namespace catalogue
