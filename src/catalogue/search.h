#pragma once
// Song search with paging, into the search results list, and the searches the
// tab lists' popup menu offers.
#include <string>
#include <string_view>

#include "net/http_request.h"
#include "program/program_state.h"
#include "shell/runtime.h"

namespace catalogue {

// One search step for the text now in the search box: a new list at page 1
// (mode "搜索", the list saying "正在搜索…" meanwhile) or the next page
// appended (mode "加载更多", a last row "正在加载…" meanwhile; "没有更多了"
// once a later page comes back short). The "搜索" tab comes to the front. A
// failed request, an unreadable reply or a new search without results says so
// in the now-playing label. Returns at once; the reply fills the list when it
// comes, unless a newer search or page superseded it.
void search_catalogue(shell::Runtime& ui, shell::ProgramState& state);

// The results list scrolled to its end: the next page, while there may be
// more and none is on its way.
void search_list_scrolled_to_end(shell::Runtime& ui, shell::ProgramState& state);

// The triggers: each tests its own condition and then searches.
void search_button_clicked(shell::Runtime& ui, shell::ProgramState& state);
void search_box_key(shell::Runtime& ui, shell::ProgramState& state, int key_code);

// Right button on a tab list: the popup "网络" with the search items' captions
// taken from the current page's list's selected row.
void result_list_popup(shell::Runtime& ui);

// The popup's "搜索歌曲" (column 1) and "搜索歌手" (column 2): search for that
// cell of the selected row of the current page's list; the search shows page 0.
void search_by_row(shell::Runtime& ui, shell::ProgramState& state, int column);

}  // namespace catalogue
