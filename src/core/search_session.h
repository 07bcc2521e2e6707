#pragma once
// The search the user is paging through: the page last asked for (0: no
// search yet), and whether the next search asks for the page after it ("load
// more") or starts a new list. Editing the keyword starts a new list.
namespace core {

struct SearchSession {
  int page = 0;
  bool load_more = false;
};

}  // namespace core
