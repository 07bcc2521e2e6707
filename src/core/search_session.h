#pragma once
// The search the user is paging through: its keyword (UTF-8) and the page
// last asked for. Page 0: no search yet.
#include <string>

namespace core {

struct SearchSession {
  std::string keyword;
  int page = 0;
};

}  // namespace core
