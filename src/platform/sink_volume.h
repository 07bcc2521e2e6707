#pragma once
// The volume of the speakers: the default sink of the desktop's sound server
// (PulseAudio, or PipeWire through its PulseAudio service). It follows the
// server's default as that changes: each call acts on the sink that is the
// default at the time.
//
// Volumes range from 0 (silence) to kSinkVolumeMax (100 %), mapped linearly
// onto the server's volume; values outside are clamped.
//
// Every call blocks at most kSinkTimeoutMs per step (connecting, then each
// request to the server); a server that is missing, dead or hung fails.
#include <memory>
#include <optional>

namespace platform {

inline constexpr long long kSinkVolumeMax = 65535;
inline constexpr int kSinkTimeoutMs = 2000;

struct StereoVolume {
  long long left = 0;
  long long right = 0;
  bool operator==(const StereoVolume&) const = default;
};

class SinkVolume {
 public:
  // Connects to the sound server; nullptr when it does not answer or has no
  // default sink.
  static std::unique_ptr<SinkVolume> connect();
  ~SinkVolume();
  SinkVolume(const SinkVolume&) = delete;
  SinkVolume& operator=(const SinkVolume&) = delete;

  // Sets the default sink's volume. The first channel takes `left`, the
  // second `right`; further channels follow their side (a left channel takes
  // `left`, a right one `right`, any other the mean of the two). False when
  // the server does not take it.
  bool set(long long left, long long right);
  // The default sink's first channel as left and its second as right (the
  // first for both on a one-channel sink); nullopt when the server does not
  // answer.
  std::optional<StereoVolume> get();

 private:
  struct Connection;
  explicit SinkVolume(std::unique_ptr<Connection> connection);

  std::unique_ptr<Connection> connection_;
};

}  // namespace platform
