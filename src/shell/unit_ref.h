#pragma once
#include <cstdint>

namespace shell {

using WindowId = std::uint32_t;
using UnitId = std::uint32_t;

// Every control, component and menu item is addressed by (window id, unit id);
// handlers keep these, never pointers to controls.
struct UnitRef {
  WindowId window = 0;
  UnitId unit = 0;
  constexpr bool operator==(const UnitRef&) const = default;
};

}  // namespace shell
