// The player's settings file (INI) with any content.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fuzz_input.h"
#include "platform/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The process id in the name gives each parallel fuzz process its own file, which is rewritten
  // for every input.
  static const std::string file =
      (std::filesystem::temp_directory_path() / ("tunewell-ini-fuzz-" + std::to_string(getpid())))
          .string();
  std::string_view text = fuzz::as_text(data, size);
  // Up to eight leading bytes become the buffer size, which the modulo keeps below 600; the
  // remaining bytes become the file's text and two look-up texts.
  const auto buffer = static_cast<std::size_t>(fuzz::take_number(text) % 600);
  const auto p = fuzz::parts(text, 3);
  {
    // The stream closes at the end of the block, so the whole file is on disk before it is read.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(p[0].data(), static_cast<std::streamsize>(p[0].size()));
  }
  platform::read_profile_string(file, p[1], p[2], "fallback ", buffer);
  platform::read_profile_string(file, "setting", "folder", "", 260);
  return 0;
}
