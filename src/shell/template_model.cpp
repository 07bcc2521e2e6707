/*
 * Answers which handler a list of event bindings names for an event; the first match wins.
 */
#include "shell/template_model.h"

namespace shell {

std::optional<HandlerId> bound_handler(const std::vector<Binding>& bindings, EventId event) {
  for (const Binding& b : bindings)
    if (b.event == event) return b.handler;
  return std::nullopt;
}

}  // namespace shell
