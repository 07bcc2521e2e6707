#pragma once
// The time texts of the player bar.
#include <string>

namespace player {

// Minutes (at least two digits), ":", seconds (two digits): 187 → "03:07",
// 7500 → "125:00". Also the key the minute-second lyric rule compares with.
std::string position_text(long long seconds);

// The same with the minutes cut to their last two digits: 7500 → "25:00".
std::string length_text(long long seconds);

}  // namespace player
