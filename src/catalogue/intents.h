#pragma once
// "The latest intent wins". A handler asks for its requests and returns; the
// user may start the same kind of thing again before the first reply arrives.
// The rules, decided here and checked by every completion before it changes
// anything:
// - search: a new search supersedes a pending search or page; the superseded
//   reply is dropped, never shown. "Load more" while the latest search or page
//   is still pending does nothing at all (no page is counted, nothing is sent).
// - play: the last track asked for plays (queue double-click, listen, next,
//   previous, a local entry, the restored session); a link or lyric that
//   arrives for a track asked for earlier is dropped, and that track is not
//   opened or shown. An open superseded while its stream comes is cancelled or
//   closed, never played, and the play timer does nothing while the latest
//   open waits (media::MediaPlayer::opening).
// One set per process: all handlers run on the one window thread.
#include <cstdint>

namespace catalogue {

class Intent {
 public:
  using Ticket = std::uint64_t;
  // A new intent; every earlier ticket is superseded from now on.
  Ticket begin() {
    pending_ = true;
    return ++latest_;
  }
  bool current(Ticket ticket) const { return ticket == latest_; }
  // The intent of `ticket` has its reply; no effect for a superseded one.
  void finish(Ticket ticket) {
    if (current(ticket)) pending_ = false;
  }
  // True while the latest intent waits for its reply.
  bool pending() const { return pending_; }

 private:
  Ticket latest_ = 0;
  bool pending_ = false;
};

struct Intents {
  Intent search;
  Intent play;
};

Intents& intents();

}  // namespace catalogue
