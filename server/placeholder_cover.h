#pragma once
// The picture served for a track without a cover of its own.
#include <cstdint>
#include <string>

namespace server {

// A square PNG (`size` pixels a side, 16 to 1024) of a record on a coloured
// background; the colours follow from `seed`, so a track always gets the same
// picture and neighbouring tracks different ones. Never fails.
std::string placeholder_cover_png(std::uint32_t seed, int size = 240);

}  // namespace server
