#pragma once
// The id of a handler routine. To the runtime it is an opaque key: the program
// names its routines (program/handler_ids.h), its window templates bind events
// to them and each layer registers its routines under them.
#include <cstdint>

namespace shell {

enum class HandlerId : std::uint16_t;

}  // namespace shell
