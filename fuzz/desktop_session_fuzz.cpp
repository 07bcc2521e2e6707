// The program's own settings files (session.conf, tunewell.conf): any text
// reads without harm, and what was read writes back as text that reads the
// same.
#include <cstdlib>

#include "desktop/key_value_file.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const desktop::KeyValues read = desktop::parse_key_values(fuzz::as_text(data, size));
  if (desktop::parse_key_values(desktop::format_key_values(read)) != read) std::abort();
  desktop::number_of(read, "track.position", 0);
  desktop::values_of(read, "queue");
  return 0;
}
