#pragma once
// What the media player needs of a media control layer: open one medium under
// an alias, then drive it with command strings (the commands are listed in
// platform/mci.h). The program plays through MciEngine; anything that answers
// the same commands can stand in for it.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace media {

struct OpenRequest {
  std::string device_type;  // "MPEGvideo", "waveaudio", ...
  std::string element;      // GBK path, or an http/https URL
  std::string alias;
};

// An open that runs apart from its engine, so that a slow stream can be
// waited for on another thread while the engine goes on serving commands.
class PendingOpen {
 public:
  virtual ~PendingOpen() = default;
  // Any thread: blocks until the medium is ready, has failed or is cancelled.
  // Touches nothing of the engine that made it.
  virtual void wait() = 0;
  // Any thread: a running or later `wait` ends at once; nothing is opened.
  virtual void cancel() = 0;
};

class MediaEngine {
 public:
  virtual ~MediaEngine() = default;
  // Blocks until the medium is ready or has failed; false leaves none open.
  virtual bool open(const OpenRequest& request) = 0;
  // The open of `request`, not started yet: `wait` on it, then `adopt` it.
  virtual std::shared_ptr<PendingOpen> begin_open(const OpenRequest& request) = 0;
  // After the wait: takes the medium the open made; false (and none open)
  // when it failed, was cancelled, or a medium is open already.
  virtual bool adopt(PendingOpen& open) = 0;
  // One command; the reply (when asked for) must fit in `reply_size` bytes.
  virtual bool send(std::string_view command, std::string* reply, std::size_t reply_size) = 0;
  // Loads what a first open needs ahead of it, without blocking; by default nothing.
  virtual void prepare() {}
};

// The GStreamer-backed engine of platform::Mci, the one the program uses. Its
// `prepare` warms GStreamer in the background.
std::unique_ptr<MediaEngine> make_mci_engine();

}  // namespace media
