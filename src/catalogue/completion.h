#pragma once
// Completions of work that ran off the window thread (a reply, a stream's
// open) arrive later, when the window may be gone: each one holds the
// runtime's lifetime and does nothing once it has expired.
#include <utility>

#include "shell/runtime.h"

namespace catalogue {

template <class Call>
auto while_alive(shell::Runtime& ui, Call call) {
  return [life = ui.lifetime(), call = std::move(call)](auto&&... args) mutable {
    if (!life.expired()) call(std::forward<decltype(args)>(args)...);
  };
}

}  // namespace catalogue
