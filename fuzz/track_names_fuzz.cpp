// Song and singer names from a service made into file names: one component,
// no "/", no NUL, at most 255 bytes of UTF-8.
#include <cstdlib>

#include "catalogue/track_files.h"
#include "fuzz_input.h"
#include "text/gbk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto p = fuzz::parts(fuzz::as_text(data, size), 2);
  const std::string name = catalogue::track_file_name(p[0], p[1], ".mp3");
  if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos ||
      text::gbk_to_utf8(name).size() > 255) {
    std::abort();
  }
  catalogue::path_in_folder("/music", name);
  return 0;
}
