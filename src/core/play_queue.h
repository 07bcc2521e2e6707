#pragma once
// The play queue: the online tracks the user lined up, in order. Texts are
// UTF-8.
#include <string>
#include <vector>

namespace core {

struct QueuedTrack {
  std::string rid;
  std::string title;  // "Song - Singer", as the queue names it
  std::string duration;
  std::string picture;  // the cover's address
  bool operator==(const QueuedTrack&) const = default;
};

using PlayQueue = std::vector<QueuedTrack>;

}  // namespace core
