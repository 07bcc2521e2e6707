#pragma once
// One audio stream (a file or an http/https URL) played by GStreamer's playbin.
//
// Every call blocks until it has been carried out; only `open` and `seek` wait
// for the pipeline, at most the open time-out. No call shows anything: failure
// is only the result, false or nullopt. After a stream error (missing file,
// HTTP error, not audio, broken connection) the call that met it fails and the
// stream counts as ended.
//
// Once the stream has ended its position reads as its length, the length
// `length_ms` last answered (the current one when never asked), so that a
// player comparing the two sees the end even when a stream without a length
// header corrected its estimate while it played.
//
// GStreamer is started on first use. No GLib main loop is needed: the
// pipeline's messages are read inside these calls. Audio goes to the desktop's
// sound server, or to the sink that TUNEWELL_AUDIO_SINK describes. http and
// https are read without any proxy of the environment; https trusts the system
// store plus TUNEWELL_CA_FILE. Video and subtitles are never decoded.
#include <atomic>
#include <memory>
#include <optional>
#include <string_view>

namespace platform {

class AudioStream {
 public:
  AudioStream();
  ~AudioStream();  // releases any open stream
  AudioStream(const AudioStream&) = delete;
  AudioStream& operator=(const AudioStream&) = delete;

  // Opens `location`: a path (GBK, as the program names files), or an http,
  // https or file URL. Blocks until the stream is ready to play (paused at 0)
  // or has failed, at most the open time-out. False, leaving nothing open,
  // when a stream is open already, the location is empty or of another scheme,
  // the sink cannot be made, or the stream holds no audio.
  bool open(std::string_view location);
  bool is_open() const;
  // Takes the stream `other` opened (it has none afterwards). False when this
  // one has a stream or `other` none. Lets a stream open on another thread in
  // an AudioStream of its own while this one stays in use.
  bool adopt(AudioStream& other);
  // Releases the stream; false when none was open.
  bool close();

  // Plays from the current position; at the end already it plays nothing and
  // succeeds. False when nothing is open or the stream has failed.
  bool play();
  // Holds the stream where it is; false when nothing is open or it has failed.
  bool pause();
  // Moves to `ms` (0..length, when the length is known), playing on if it
  // played; blocks until the stream is there, at most the open time-out (a
  // slow server's late answer is no failure). False when nothing is open, `ms`
  // is out of range or the stream fails.
  bool seek(long long ms);

  // Milliseconds; nullopt when nothing is open.
  std::optional<long long> position_ms();
  std::optional<long long> length_ms();

  // The stream's own volume, 0..1 (clamped), apart from the system's; each
  // stream starts at 1. False or nullopt when nothing is open.
  bool set_volume(double volume);
  std::optional<double> volume() const;

  // While `flag` (null: none) is set, a wait of `open` or `seek` ends at once
  // and fails; it is read from the waiting thread, set from any.
  void set_cancel_flag(const std::atomic<bool>* flag) { cancel_ = flag; }
  // Bound on how long `open` and `seek` may block.
  void set_open_timeout_ms(int ms) { open_timeout_ms_ = ms; }
  static constexpr int kDefaultOpenTimeoutMs = 15000;

  // Starts GStreamer and loads the plugins a first play needs (sources,
  // parser, decoder, sinks), setting up their element classes, on a background
  // thread, so that the first open does not pay for them. Returns at once;
  // later calls do nothing. Runs no program code: it only warms the library.
  static void prepare();

 private:
  struct Pipeline;
  std::unique_ptr<Pipeline> pipeline_;
  int open_timeout_ms_ = kDefaultOpenTimeoutMs;
  const std::atomic<bool>* cancel_ = nullptr;
};

}  // namespace platform
