// "Range" headers against files of any size: a decision always inside the file.
#include <cstdlib>

#include "fuzz_input.h"
#include "server/byte_range.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::as_text(data, size);
  const auto file_size = static_cast<std::int64_t>(fuzz::take_number(text) >> 1);
  const auto d = server::decide_range(text, file_size);
  if (d.kind == server::RangeDecision::kPartial &&
      (d.first < 0 || d.length <= 0 || d.first > file_size - d.length)) {
    std::abort();
  }
  return 0;
}
