// The player's URL, GBK and UTF-16 helpers on texts from services and files.
#include "fuzz_input.h"
#include "net/text_encoding.h"
#include "text/gbk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The third part also supplies the numeric and flag arguments below, through its length and
  // whether it is empty.
  const auto p = fuzz::parts(fuzz::as_text(data, size), 3);
  net::url_decode(p[0]);
  net::url_decode(p[0], true);
  net::url_encode(p[0], true, true);
  net::from_utf16(p[0]);
  net::to_utf16(p[0], net::kCodePageGbk);
  text::gbk_to_utf8(p[0]);
  text::utf8_to_gbk(p[0]);
  // Subtracting 3 lets the number go negative: an empty third part passes -3, a five-byte one
  // passes 2.
  net::text_between(p[0], p[1], p[2], static_cast<int>(p[2].size()) - 3);
  net::find_text(p[0], p[1], static_cast<int>(p[2].size()), p[2].empty());
  net::find_text_last(p[0], p[1]);
  net::split_text(p[0], p[1].empty() ? '|' : p[1][0]);
  net::trim_spaces(p[0]);
  net::remove_spaces(p[0]);
  net::text_after_colon(p[0]);
  return 0;
}
