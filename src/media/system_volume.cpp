#include "media/system_volume.h"

#include "platform/mixer.h"

namespace media {

SystemVolume::SystemVolume() = default;
SystemVolume::~SystemVolume() = default;

int SystemVolume::select_line(int component_type) {
  volume_.reset();
  mute_.reset();
  const auto type = static_cast<unsigned>(component_type);
  unsigned line = type;
  unsigned source = 0;
  if (type == platform::kMixerLineWaveOut) {
    // The wave output is a source line under the speakers.
    line = platform::kMixerLineSpeakers;
    source = platform::kMixerLineWaveOut;
  } else if (type != platform::kMixerLineSpeakers && !(type >= 0x1002 && type <= 0x1006) &&
             type != 0x100A) {
    return 0;
  }
  volume_ = platform::MixerControl::open(0, line, source, platform::kMixerControlVolume);
  mute_ = platform::MixerControl::open(0, line, source, platform::kMixerControlMute);
  if (volume_ && mute_) return 1;
  if (mute_) return -1;
  if (volume_) return -2;
  return 0;
}

long long SystemVolume::volume_min() const {
  return volume_ ? volume_->minimum() : 0;
}

long long SystemVolume::volume_max() const {
  return volume_ ? volume_->maximum() : 0;
}

bool SystemVolume::set_volume(long long left, long long right) {
  if (!volume_) return false;
  return volume_->set_values({left, right});
}

}  // namespace media
