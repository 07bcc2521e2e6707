// The catalogue's lyric files: any bytes, decoded and parsed into timed lines.
#include "fuzz_input.h"
#include "server/lrc.h"
#include "server/text_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = server::text_file_to_utf8(fuzz::as_text(data, size));
  for (const auto& line : server::parse_lrc(text)) server::seconds_text(line.time_ms);
  return 0;
}
