/*
 * Maps tab pages to their list views and reads a list's selection, treating a status row as no
 * selection so callers never act on a loading or failure line.
 */
#include "catalogue/tab_lists.h"

#include "catalogue/status_text.h"

namespace catalogue {

std::optional<shell::UnitRef> tab_list_for_page(long long page) {
  switch (page) {
    case 0:
      return shell::units::kSearchList;
    case 1:
      return shell::units::kChartDouyinList;
    case 2:
      return shell::units::kChartSoaringList;
    default:
      return std::nullopt;
  }
}

std::optional<shell::UnitRef> current_tab_list(const shell::Runtime& ui) {
  return tab_list_for_page(ui.number(shell::units::kTabs, shell::Prop::current_index));
}

int selected_row(const shell::Runtime& ui, shell::UnitRef view) {
  // Any index below 0 or at or past row_count, for example 5 in a 5-row list, gives -1.
  const long long row = ui.number(view, shell::Prop::current_index);
  if (row < 0 || row >= ui.row_count(view)) return -1;
  // A list's "loading" or failure line is no track.
  if (is_status_row(ui, view, static_cast<int>(row))) return -1;
  return static_cast<int>(row);
}

}  // namespace catalogue
