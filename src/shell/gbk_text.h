#pragma once
// The program's texts are GBK byte strings; source files are UTF-8. Write a
// fixed text as gbk(u8"...") so that it reaches the runtime in GBK whatever the
// compiler's execution character set is. Never fails (see platform/codepage.h).
#include <string>
#include <string_view>

namespace shell {

std::string gbk(std::u8string_view utf8);

}  // namespace shell
