#pragma once
// The media player component: one file or URL at a time through the media
// control commands, under an alias made from a new GUID. Every call blocks
// until the command has been carried out. An open of an http(s) URL waits
// until the stream is ready or has failed (bounded by a time-out) beside the
// window (platform::run_beside_window): the window serves its events
// meanwhile, and a handler served then may use this player. Times in
// milliseconds unless stated. Failures show nothing; they are only the
// results below.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "media/media_engine.h"

namespace media {

class MediaPlayer {
 public:
  // Plays through `engine`; by default (or when null) the program's own, platform::Mci.
  explicit MediaPlayer(std::unique_ptr<MediaEngine> engine = make_mci_engine());
  ~MediaPlayer();  // closes the device
  MediaPlayer(const MediaPlayer&) = delete;
  MediaPlayer& operator=(const MediaPlayer&) = delete;

  // Closes any open device, then opens `file` (a GBK path or an http/https URL).
  // The last open wins: an open or close made while a stream's open waits
  // cancels that open, which then returns false and leaves the player alone.
  bool open(std::string_view file);
  // True while the latest open waits for its stream: nothing is open, and
  // nothing should be asked of the player until it returns.
  bool opening() const { return pending_ != nullptr; }
  // Plays from `from_ms`, or from the current position when -1. A non-zero
  // `window` that names a window records it as the video window (this layer
  // knows no windowing system: any non-zero handle counts; only audio plays).
  bool play(long long from_ms = -1, unsigned long window = 0);
  // Resumes when paused, else pauses; the paused flag flips whatever the outcome.
  bool pause_or_resume();
  bool close();
  long long position_ms();     // -1 when the command fails; the length once the stream has ended
  long long length_seconds();  // whole seconds rounded down; 0 when the query fails
  // Loads what the first open needs in the background, so that it starts
  // sooner; returns at once. Called when a track is first chosen rather than at
  // start, so that a player nobody plays with does not hold the media libraries.
  void prepare();

  const std::string& alias() const { return alias_; }
  const std::string& file() const { return file_; }
  const std::string& extension() const { return extension_; }
  bool is_video() const { return is_video_; }
  bool paused() const { return paused_; }

  // The extension rule and the device-type table, exposed for tests.
  static std::string extension_of(std::string_view file);
  static std::string device_type_of(std::string_view extension);

 private:
  bool send(const std::string& command, std::string* reply = nullptr, std::size_t reply_size = 0);
  // Cancels the open waiting for its stream, if any; returns the new open's number.
  std::uint64_t supersede_open();
  bool open_stream(const OpenRequest& request, std::uint64_t number);

  std::unique_ptr<MediaEngine> engine_;
  std::string alias_;
  std::string file_;
  std::string extension_;
  unsigned long video_window_ = 0;
  bool is_video_ = false;
  bool paused_ = false;
  std::uint64_t opens_ = 0;         // numbers each open and close, the latest last
  PendingOpen* pending_ = nullptr;  // the latest open, while it waits for its stream
};

}  // namespace media
