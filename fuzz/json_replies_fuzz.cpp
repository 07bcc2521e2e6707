// Service replies read by the typed readers. Input: the reply, then "\x01" and
// a list path for read_track_rows (none: the reply itself). The readers must
// agree on whether the reply parses, and every text they give is UTF-8 (bytes
// that are not become "?").
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "json/replies.h"
#include "text/utf8.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void require_utf8(const std::optional<std::vector<json::TrackRow>>& rows) {
  if (!rows) return;
  for (const json::TrackRow& row : *rows) {
    for (const std::string* text :
         {&row.rid, &row.song, &row.singer, &row.duration, &row.picture, &row.album})
      require(text::is_valid_utf8(*text));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> parts = fuzz::parts(fuzz::as_text(data, size), 2);
  const std::string_view reply = parts[0];
  const auto rows = json::read_track_rows(reply, "data.list");
  const auto chart = json::read_track_rows(reply, "data.musicList");
  const auto at_path = json::read_track_rows(reply, parts[1]);
  const auto link = json::read_play_link(reply);
  const auto lines = json::read_lyric_lines(reply);
  const bool parsed = link.has_value();
  require(rows.has_value() == parsed && chart.has_value() == parsed &&
          at_path.has_value() == parsed);
  if (!parsed) {
    require(lines.empty());
    return 0;
  }
  require(text::is_valid_utf8(*link));
  require_utf8(rows);
  require_utf8(chart);
  require_utf8(at_path);
  // The lyric's list is read by the same walk as a track list.
  const auto lyric_rows = json::read_track_rows(reply, "data.lrclist");
  require(lyric_rows && lyric_rows->size() == lines.size());
  for (const json::LyricLine& line : lines)
    require(text::is_valid_utf8(line.time) && text::is_valid_utf8(line.text));
  return 0;
}
