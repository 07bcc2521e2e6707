#pragma once
// The system-volume component: the volume of the speakers, the sound server's
// default sink (see platform/sink_volume.h). Every call is bounded by a
// time-out; without a sound server there are no speakers.
#include <memory>
#include <optional>

#include "platform/sink_volume.h"

namespace media {

using platform::StereoVolume;

class SystemVolume {
 public:
  SystemVolume();
  ~SystemVolume();
  SystemVolume(const SystemVolume&) = delete;
  SystemVolume& operator=(const SystemVolume&) = delete;

  // Connects to the sound server anew and finds the speakers; false (and no
  // speakers) when the server does not answer or has no default sink.
  bool find_speakers();
  // The range of a volume: 0..65535 once the speakers are found, else 0..0.
  long long volume_min() const;
  long long volume_max() const;
  // One value per side, clamped to the range; a sink with more channels:
  // see platform/sink_volume.h. False when no speakers were found or the
  // sound server does not take it.
  bool set_volume(long long left, long long right);
  // The speakers' volume now; nullopt when no speakers were found or the
  // sound server does not answer.
  std::optional<StereoVolume> volume();

 private:
  std::unique_ptr<platform::SinkVolume> sink_;
};

}  // namespace media
