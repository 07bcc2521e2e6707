#pragma once
// Song search with paging, into the search results list.
#include "shell/program_state.h"
#include "shell/runtime.h"

namespace catalogue {

// One search step for the text now in the search box: a new list at page 1
// (mode "搜索") or the next page appended (mode "加载更多"). Blocks for the request.
void search_catalogue(shell::Runtime& ui, shell::ProgramState& state);

}  // namespace catalogue
