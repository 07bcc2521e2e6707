#pragma once
// The search the user is paging through: the page last asked for (0: no
// search yet), and whether the next search asks for the page after it ("load
// more") or starts a new list. Editing the keyword starts a new list.
// Scrolling to the end of the list loads more only while there may be more.
#include "core/intent.h"

namespace core {

struct SearchSession {
  int page = 0;
  bool load_more = false;
  bool exhausted = false;  // a page came back short: there is no more
};

// What a page's reply brought: a full page, fewer rows than a page (the
// last), none, or a failure.
enum class PageOutcome { rows, last_rows, empty, failed };

// One page to ask for, as SearchSession's rules decide it.
struct SearchStep {
  int page = 0;
  bool new_list = false;  // page 1 of a new list: the old rows go first
  Intent::Ticket ticket = 0;
};

}  // namespace core
