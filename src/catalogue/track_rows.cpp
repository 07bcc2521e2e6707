#include "catalogue/track_rows.h"

#include <algorithm>
#include <string>

#include "text/gbk.h"
#include "text/html_entities.h"

namespace catalogue {

int append_track_rows(shell::Runtime& ui, shell::UnitRef view,
                      const std::vector<json::TrackRow>& tracks, int limit) {
  int count = static_cast<int>(tracks.size());
  if (limit >= 0) count = std::min(count, limit);
  for (int i = 0; i < count; ++i) {
    const json::TrackRow& track = tracks[static_cast<std::size_t>(i)];
    const int row = ui.row_add(view);
    // The list's cells hold GBK. Song and singer names arrive as markup
    // ("Golden&nbsp;Hour"); the rows, the queue and file names want them as text.
    ui.cell_set(view, row, 0, text::utf8_to_gbk(track.rid));
    ui.cell_set(view, row, 1, text::decode_html_entities(text::utf8_to_gbk(track.song)));
    ui.cell_set(view, row, 2, text::decode_html_entities(text::utf8_to_gbk(track.singer)));
    ui.cell_set(view, row, 3, text::utf8_to_gbk(track.duration));
    ui.cell_set(view, row, 4, text::utf8_to_gbk(track.picture));
    ui.cell_set(view, row, 5, text::decode_html_entities(text::utf8_to_gbk(track.album)));
  }
  return count;
}

}  // namespace catalogue
