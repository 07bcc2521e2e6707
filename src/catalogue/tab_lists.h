#pragma once
// The three list views of the right-hand tab control, and the track record
// columns they and the play queue share.
#include <optional>

#include "program/units.h"
#include "shell/runtime.h"

namespace catalogue {

// Columns of a track record row.
inline constexpr int kColumnRid = 0;
inline constexpr int kColumnSong = 1;
inline constexpr int kColumnSinger = 2;
inline constexpr int kColumnDuration = 3;
inline constexpr int kColumnPicture = 4;
inline constexpr int kColumnAlbum = 5;

// The list view on tab page `page` (0 search results, 1 and 2 the charts), or
// nothing for any other page.
std::optional<shell::UnitRef> tab_list_for_page(long long page);

// The list view on the tab control's current page, or nothing.
std::optional<shell::UnitRef> current_tab_list(const shell::Runtime& ui);

// The selected row of `view`, or -1 (also for a status row).
int selected_row(const shell::Runtime& ui, shell::UnitRef view);

}  // namespace catalogue
