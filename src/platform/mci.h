#pragma once
// The media control interface: one medium (file or URL) under one alias,
// driven by the command strings the media player sends, played by GStreamer.
//
// Commands (words separated by spaces, case ignored; A is the alias):
//   "close A"                          releases the medium
//   "play A" / "play A from N"         plays from the current position / from N
//   "pause A", "resume A"
//   "status A position"                reply: the position, "status A length": the length
//   "status A mode"                    reply: "playing", "paused" or "stopped"
//   "status A window handle"           reply: the recorded window handle; fails when none
//   "set A time format milliseconds"   ("ms" too; the only format, and the default)
//   "window A handle N"                records N as the video window
// Times are milliseconds. Only audio is played: a video stream's window handle
// is recorded but nothing is drawn into it.
//
// Every call blocks until the command has been carried out. No call shows
// anything; failure is only the result. After a stream error (missing file,
// HTTP error, not audio, broken connection) the command that met it fails and
// the stream counts as ended: its position reads as its length, so a player
// that waits for the end of a track moves on.
//
// GStreamer is started on first use. No GLib main loop is needed: the
// pipeline's messages are read inside these calls. Audio goes to the desktop's
// sound server, or to the sink that TUNEWELL_AUDIO_SINK describes. http and
// https are read without any proxy of the environment; https trusts the system
// store plus TUNEWELL_CA_FILE.
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

struct MciOpenRequest {
  std::string device_type;  // "MPEGvideo", "waveaudio", ... (any the media player names)
  std::string element;      // GBK path, or an http/https/file URL
  std::string alias;
};

class Mci {
 public:
  Mci();
  ~Mci();  // releases any open medium
  Mci(const Mci&) = delete;
  Mci& operator=(const Mci&) = delete;

  // Opens the element under the alias, replacing nothing: fails when a medium
  // is already open. Blocks until the stream is ready to play (prerolled,
  // paused at 0) or has failed, at most the open time-out. False leaves no
  // medium open. An empty alias or element, an unknown device type or a URL
  // scheme other than http, https and file fails.
  bool open(const MciOpenRequest& request);

  // Carries out one command. On success the reply (when asked for) holds the
  // answer text, "" for commands without one. A reply that does not fit in
  // `reply_size` bytes with its terminating NUL fails, as the platform's does.
  bool send(std::string_view command, std::string* reply = nullptr, std::size_t reply_size = 0);

  bool is_open() const;

  // Takes the medium `other` opened (it has none afterwards). Fails when this
  // one has a medium or `other` none. Lets a stream be opened on another
  // thread in an Mci of its own while this one stays in use.
  bool adopt(Mci& other);

  // While `flag` (null: none) is set, a wait of `open` or of a seek ends at
  // once and fails; it is read from the waiting thread, set from any.
  void set_cancel_flag(const std::atomic<bool>* flag) { cancel_ = flag; }

  // Starts GStreamer and loads the plugins a first play needs (sources,
  // parser, decoder, sinks), setting up their element classes, on a background
  // thread, so that the first open does not pay for them. Returns at once; later calls do
  // nothing. Runs no program code: it only warms the library.
  static void prepare();

  // Bound on how long `open` (and a seek of `play ... from`) may block.
  void set_open_timeout_ms(int ms) { open_timeout_ms_ = ms; }
  static constexpr int kDefaultOpenTimeoutMs = 15000;

 private:
  struct Medium;
  std::unique_ptr<Medium> medium_;
  int open_timeout_ms_ = kDefaultOpenTimeoutMs;
  const std::atomic<bool>* cancel_ = nullptr;
};

// 32 hexadecimal digits (lower case) of a new random GUID, or "" when the
// system's random source fails.
std::string new_guid_hex();

}  // namespace platform
