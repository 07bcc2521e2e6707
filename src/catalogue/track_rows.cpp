#include "catalogue/track_rows.h"

#include <string>

#include "text/html_entities.h"

namespace catalogue {

int append_track_rows(shell::Runtime& ui, shell::UnitRef view, json::JsonDocument& doc,
                      std::string_view array_path, int limit) {
  static constexpr std::string_view kMembers[] = {"].rid", "].name", "].artist",
                                                  "].songTimeMinutes", "].pic"};
  int count = doc.get_count(array_path);
  if (limit >= 0 && count > limit) count = limit;
  for (int i = 1; i <= count; ++i) {
    const int row = ui.row_add(view);
    const std::string prefix = std::string(array_path) + "[" + std::to_string(i - 1);
    for (int column = 0; column < 5; ++column) {
      std::string cell = doc.get_text(prefix + std::string(kMembers[column]));
      // Song and singer names arrive as markup ("Golden&nbsp;Hour"); the rows,
      // the queue and file names want them as text.
      if (column == 1 || column == 2) cell = text::decode_html_entities(cell);
      ui.cell_set(view, row, column, cell);
    }
  }
  return count > 0 ? count : 0;
}

}  // namespace catalogue
