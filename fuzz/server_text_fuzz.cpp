// The catalogue's text helpers on names, tags and request texts from outside.
#include "fuzz_input.h"
#include "server/text_codec.h"
#include "text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::as_text(data, size);
  text::is_valid_utf8(bytes);
  server::gb18030_to_utf8(bytes);
  server::looks_like_gbk_text(bytes);
  const std::string name = server::file_name_to_utf8(bytes);
  server::fold_for_match(name);
  server::fold_for_match(bytes);
  server::percent_encode_path(bytes);
  server::printable_for_log(bytes);
  return 0;
}
