#pragma once
// What plays now, as the player bar, the tray, MPRIS and the session show it.
// Texts are UTF-8.
#include <string>

namespace core {

enum class Playback { stopped, playing, paused };

// The list a track was started from: the local list, the play queue, or one
// of the tab lists (a straight listen, never queued).
enum class TrackSource { none, local, queue, tab_list };

struct NowPlaying {
  Playback playback = Playback::stopped;
  TrackSource source = TrackSource::none;
  std::string title;  // as the now-playing line names it
  std::string uri;    // the file's path or the stream's address
  std::string album;  // when the track's list knows it
  bool operator==(const NowPlaying&) const = default;
};

}  // namespace core
