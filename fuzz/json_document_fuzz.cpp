// Service replies read by the typed readers (UTF-8) and by the document kept
// for the call sites not yet moved (the same reply in GBK), which must agree.
#include <cstdlib>

#include "fuzz_input.h"
#include "json/json_document.h"
#include "json/replies.h"
#include "text/gbk.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply = fuzz::as_text(data, size);
  const auto rows = json::read_track_rows(reply, "data.list");
  const auto chart = json::read_track_rows(reply, "data.musicList");
  const auto link = json::read_play_link(reply);
  const auto lines = json::read_lyric_lines(reply);
  require(rows.has_value() == link.has_value() && chart.has_value() == link.has_value());

  json::JsonDocument doc;
  const bool parsed = doc.parse(text::utf8_to_gbk(reply));
  require(parsed == link.has_value());
  if (parsed) {
    require(text::utf8_to_gbk(*link) == doc.get_text("data"));
    // A list that is an object has members the document counts and no rows.
    if (!lines.empty()) require(static_cast<int>(lines.size()) == doc.get_count("data.lrclist"));
    if (!rows->empty()) {
      require(static_cast<int>(rows->size()) == doc.get_count("data.list"));
      require(text::utf8_to_gbk(rows->front().song) == doc.get_text("data.list[0].name"));
    }
  }
  // The reply taken as GBK as it stands, as the play link's call site does.
  if (doc.parse(reply)) {
    doc.get_text("data.list[0].rid");
    doc.get_count();
  }
  return 0;
}
