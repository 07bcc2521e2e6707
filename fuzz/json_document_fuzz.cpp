// Service replies read into the player's JSON document, then read back.
#include "fuzz_input.h"
#include "json/json_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static json::JsonDocument doc;
  if (doc.parse(fuzz::as_text(data, size))) {
    doc.get_text("data");
    doc.get_text("data.list[0].name");
    doc.get_number("data.total");
    doc.get_type("data.musicList");
    doc.to_json();
  }
  return 0;
}
