#pragma once
// The search the user is paging through: the page last asked for (0: no
// search yet), and whether the next search asks for the page after it ("load
// more") or starts a new list. Editing the keyword starts a new list.
#include "core/intent.h"

namespace core {

struct SearchSession {
  int page = 0;
  bool load_more = false;
};

// What a page's reply brought.
enum class PageOutcome { rows, empty, failed };

// One page to ask for, as SearchSession's rules decide it.
struct SearchStep {
  int page = 0;
  bool new_list = false;  // page 1 of a new list: the old rows go first
  Intent::Ticket ticket = 0;
};

}  // namespace core
