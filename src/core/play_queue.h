#pragma once
// The play queue: the online tracks the user lined up, in order. Texts are
// UTF-8.
#include <cstddef>
#include <string>
#include <vector>

namespace core {

struct QueuedTrack {
  std::string rid;
  std::string title;  // "Song - Singer", as the queue names it
  std::string duration;
  std::string picture;  // the cover's address
  std::string album;
  bool operator==(const QueuedTrack&) const = default;
};

using PlayQueue = std::vector<QueuedTrack>;

// The longest queue kept: beyond it nothing more is added (and the session
// file that remembers it stays readable).
inline constexpr std::size_t kMostQueued = 20000;

}  // namespace core
