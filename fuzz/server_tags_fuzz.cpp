// MP3 files of any content: tags, length and the embedded cover.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fuzz_input.h"
#include "server/tag_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("tunewell-tags-fuzz-" + std::to_string(getpid()) + ".mp3");
  // The static initialiser runs install_tag_text_handlers once per process, before the first file
  // is read.
  static const bool installed = (server::install_tag_text_handlers(), true);
  (void)installed;
  {
    // Every input overwrites the same per-process .mp3 file, truncated so no bytes of a longer
    // earlier input remain.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  server::read_track_tags(file);
  server::read_embedded_cover(file, 1 << 16);
  return 0;
}
