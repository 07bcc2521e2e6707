#include "catalogue/first_file.h"

#include <vector>

#include "platform/files.h"

namespace catalogue {

std::string find_first_file(std::string_view path) {
  if (path.empty()) return {};
  const std::vector<std::string> found = platform::find_files(path);
  if (found.empty()) return {};
  // A song name may hold "*" or "?": prefer the file of exactly that name.
  const std::string_view name = path.substr(path.rfind('/') + 1);
  for (const std::string& f : found)
    if (f == name) return f;
  return found.front();
}

}  // namespace catalogue
