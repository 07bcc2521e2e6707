#pragma once
// The media player component: one file or URL at a time through an audio
// engine. Every call but open_stream blocks until it has been carried out (a
// local file opens quickly). An http(s) stream opens on a worker (bounded by
// a time-out) and reports back on the window thread; the window never waits
// for it. Times in milliseconds unless stated. Failures show nothing; they
// are only the results below.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "media/media_engine.h"

namespace media {

class MediaPlayer {
 public:
  // Plays through `engine`; by default (or when null) the program's own, GStreamer's.
  explicit MediaPlayer(std::unique_ptr<MediaEngine> engine = make_gstreamer_engine());
  ~MediaPlayer();  // closes the stream
  MediaPlayer(const MediaPlayer&) = delete;
  MediaPlayer& operator=(const MediaPlayer&) = delete;

  // Closes any open stream, then opens `file` (a local path) at once.
  bool open(std::string_view file);
  // Closes any open stream and starts opening the http(s) stream `url`;
  // returns at once. `done(opened)` runs later on the window thread. The last
  // open wins: an open or close made meanwhile cancels this one, whose `done`
  // then never runs; nor does it once the player is gone.
  void open_stream(std::string url, std::function<void(bool opened)> done);
  // True while the latest open waits for its stream: nothing is open, and
  // nothing should be asked of the player until it returns.
  bool opening() const { return pending_ != nullptr; }
  // Plays from `from_ms` (a seek, then play), or from the current position
  // when -1. Ends a pause.
  bool play(long long from_ms = -1);
  // Moves to `ms`, playing on if it played, holding if it was held.
  bool seek(long long ms) { return engine_->seek(ms); }
  // Resumes when paused, else pauses; the paused flag flips whatever the outcome.
  bool pause_or_resume();
  // Cancels a waiting open and closes the stream; false when none was open.
  bool close();
  long long position_ms();     // -1 when nothing is open; the length once the stream has ended
  long long length_seconds();  // whole seconds rounded down; 0 when nothing is open
  long long length_ms();       // 0 when nothing is open or the length is unknown
  // Loads what the first open needs in the background, so that it starts
  // sooner; returns at once. Called when a track is first chosen rather than at
  // start, so that a player nobody plays with does not hold the media libraries.
  void prepare();

  // The player's own volume, 0..1 (linear, clamped; NaN refused), for every
  // stream it opens from now on: the output device's volume is left alone.
  void set_volume(double volume);
  double volume() const { return volume_; }

  const std::string& file() const { return file_; }
  bool paused() const { return paused_; }

 private:
  // Cancels the open waiting for its stream, if any; returns the new open's number.
  std::uint64_t supersede_open();
  // Closes the stream and records `file` as the one to open.
  void begin_open(std::string_view file);

  std::unique_ptr<MediaEngine> engine_;
  std::string file_;
  bool paused_ = false;
  double volume_ = 1.0;
  std::uint64_t opens_ = 0;               // numbers each open and close, the latest last
  std::shared_ptr<PendingOpen> pending_;  // the latest open, while it waits for its stream
  // Completions of stream opens hold this weakly: none runs once the player is gone.
  std::shared_ptr<MediaPlayer*> self_ = std::make_shared<MediaPlayer*>(this);
};

}  // namespace media
