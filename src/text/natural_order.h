#pragma once
// Names in the order a user reads a folder: numbers by their value ("2"
// before "10"), ASCII letters without regard to case, other characters by
// their GBK bytes. Pure functions.
#include <string_view>

namespace text {

// True when GBK name `a` comes before `b`. Names that differ only in case or
// in leading zeros still get a fixed order, so sorting is deterministic.
bool natural_less(std::string_view a, std::string_view b);

}  // namespace text
