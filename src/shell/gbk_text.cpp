#include "shell/gbk_text.h"

#include "platform/codepage.h"

namespace shell {

std::string gbk(std::u8string_view utf8) {
  return platform::utf8_to_gbk_bytes(
      std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

}  // namespace shell
