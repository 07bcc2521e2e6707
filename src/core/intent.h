#pragma once
// "The latest intent wins". A command asks for its work and returns; the user
// may ask for the same kind of thing again before the first answer comes. The
// rules, decided here and checked by every completion before it changes
// anything:
// - search: a new search supersedes a pending search or page; the superseded
//   reply is dropped, never shown. "Load more" while the latest search or page
//   is still pending does nothing at all (no page is counted, nothing is sent).
// - play: the last track asked for plays (queue double-click, listen, next,
//   previous, a local entry, the restored session); a link or lyric that
//   arrives for a track asked for earlier is dropped, and that track is not
//   opened or shown. An open superseded while its stream comes is cancelled or
//   closed, never played, and the play clock does nothing while the latest
//   open waits.
#include <cstdint>

namespace core {

class Intent {
 public:
  using Ticket = std::uint64_t;
  // A new intent; every earlier ticket is superseded from now on.
  Ticket begin() {
    pending_ = true;
    return ++latest_;
  }
  bool current(Ticket ticket) const { return ticket == latest_; }
  // The intent of `ticket` has its answer; no effect for a superseded one.
  void finish(Ticket ticket) {
    if (current(ticket)) pending_ = false;
  }
  // True while the latest intent waits for its answer.
  bool pending() const { return pending_; }
  // Supersedes whatever is pending without starting anything.
  void drop() { finish(begin()); }

 private:
  Ticket latest_ = 0;
  bool pending_ = false;
};

struct Intents {
  Intent search;
  Intent play;
};

}  // namespace core
