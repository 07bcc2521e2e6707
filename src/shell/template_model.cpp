#include "shell/template_model.h"

namespace shell {

const WindowTemplate* find_window_template(WindowId id) {
  if (id == main_window_template().id) return &main_window_template();
  if (id == lyric_window_template().id) return &lyric_window_template();
  return nullptr;
}

std::optional<HandlerId> bound_handler(const std::vector<Binding>& bindings, int event) {
  for (const Binding& b : bindings)
    if (b.event == event) return b.handler;
  return std::nullopt;
}

}  // namespace shell
