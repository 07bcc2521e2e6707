/*
 * Formats second counts as minute-second texts for the player bar.
 */
#include "player/time_text.h"

namespace player {
namespace {

// Prefixes a zero and keeps the last two characters: 7 gives "07", 125 gives "25".
std::string last_two(long long n) {
  std::string s = "0" + std::to_string(n);
  return s.substr(s.size() - 2);
}

}  // namespace

std::string position_text(long long seconds) {
  std::string minutes = std::to_string(seconds / 60);
  if (minutes.size() < 2) minutes.insert(0, 2 - minutes.size(), '0');
  return minutes + ":" + last_two(seconds % 60);
}

std::string length_text(long long seconds) {
  return last_two(seconds / 60) + ":" + last_two(seconds % 60);
}

}  // namespace player
