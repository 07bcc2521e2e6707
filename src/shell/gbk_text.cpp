/*
 * Converts UTF-8 source literals into the program's GBK byte strings through the text codec.
 */
#include "shell/gbk_text.h"

#include "text/gbk.h"

namespace shell {

std::string gbk(std::u8string_view utf8) {
  return text::utf8_to_gbk(
      std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

}  // namespace shell
