/*
 * Holds at most one sound-server sink: find_speakers replaces it, and while none is held the range
 * is 0..0 and every call answers false or nullopt.
 */
#include "media/system_volume.h"

namespace media {

SystemVolume::SystemVolume() = default;
SystemVolume::~SystemVolume() = default;

bool SystemVolume::find_speakers() {
  // Dropped first, so a failed connect leaves no speakers at all.
  sink_.reset();
  sink_ = platform::SinkVolume::connect();
  return sink_ != nullptr;
}

long long SystemVolume::volume_min() const {
  return 0;
}

long long SystemVolume::volume_max() const {
  return sink_ ? platform::kSinkVolumeMax : 0;
}

bool SystemVolume::set_volume(long long left, long long right) {
  return sink_ && sink_->set(left, right);
}

std::optional<StereoVolume> SystemVolume::volume() {
  if (!sink_) return std::nullopt;
  return sink_->get();
}

}  // namespace media
