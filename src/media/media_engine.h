#pragma once
// What the media player needs of an audio engine: one stream at a time, opened
// from a path or URL and driven by typed calls. The program plays through the
// GStreamer engine below; anything with the same calls can stand in for it.
//
// Every call blocks until it has been carried out; only opens and seeks wait
// for the stream. Times are milliseconds. Failure is only the result: false,
// or nullopt for a query; nothing is shown.
#include <memory>
#include <optional>
#include <string_view>

namespace media {

// An open that runs apart from its engine, so that a slow stream can be
// waited for on another thread while the engine goes on serving calls.
class PendingOpen {
 public:
  virtual ~PendingOpen() = default;
  // Any thread: blocks until the stream is ready, has failed or is cancelled.
  // Touches nothing of the engine that made it.
  virtual void wait() = 0;
  // Any thread: a running or later `wait` ends at once; nothing is opened.
  virtual void cancel() = 0;
};

class MediaEngine {
 public:
  virtual ~MediaEngine() = default;

  // Opens `location`, a path (GBK, as the program names files) or an http,
  // https or file URL, and blocks until it is ready to play (paused at 0) or
  // has failed, at most the open time-out. False leaves nothing open, and so
  // does a stream open already.
  virtual bool open(std::string_view location) = 0;
  // The open of `location`, not started yet: `wait` on it (off the window
  // thread), then `adopt` it.
  virtual std::shared_ptr<PendingOpen> begin_open(std::string_view location) = 0;
  // After the wait: takes the stream the open made; false (and nothing open)
  // when it failed, was cancelled, or a stream is open already.
  virtual bool adopt(PendingOpen& open) = 0;
  // Releases the stream; false when none was open.
  virtual bool close() = 0;

  // Plays from the current position; at the end of the stream it plays
  // nothing and succeeds. False when nothing is open or the stream failed.
  virtual bool play() = 0;
  // Holds the stream where it is; false when nothing is open or it failed.
  virtual bool pause() = 0;
  // Continues after a pause: the same as play.
  bool resume() { return play(); }
  // Moves to `ms` and blocks until the stream is there (at most the open
  // time-out), playing on if it played. False when nothing is open, `ms` lies
  // outside 0..length (when the length is known) or the stream failed.
  virtual bool seek(long long ms) = 0;

  // nullopt when nothing is open. Once the stream has ended (or failed) the
  // position is the length `length_ms` last answered.
  virtual std::optional<long long> position_ms() = 0;
  // nullopt when nothing is open; 0 while the length is unknown.
  virtual std::optional<long long> length_ms() = 0;

  // The stream's own volume, 0..1 (clamped; NaN is refused), apart from the
  // system's; each stream starts at 1. False or nullopt when nothing is open.
  virtual bool set_volume(double volume) = 0;
  virtual std::optional<double> volume() = 0;

  // Loads what a first open needs ahead of it, without blocking; by default nothing.
  virtual void prepare() {}
};

// The engine over GStreamer's playbin (platform::AudioStream), the one the
// program uses; its `prepare` warms GStreamer in the background.
std::unique_ptr<MediaEngine> make_gstreamer_engine();

}  // namespace media
