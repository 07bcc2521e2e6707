#pragma once
// The file search the download uses. Texts are GBK.
#include <string>
#include <string_view>

namespace catalogue {

// The name (without folder) of the first file matching `path`, "" when none.
std::string find_first_file(std::string_view path);

}  // namespace catalogue
