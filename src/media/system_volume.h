#pragma once
// The system-volume component: the range of, and writes to, the volume control
// of one mixer line (the speakers: the sound server's default sink). Every call
// is bounded by a time-out; no sound server means no line.
#include <memory>

namespace platform {
class MixerControl;
}

namespace media {

inline constexpr int kLineSpeakers = 4;

class SystemVolume {
 public:
  SystemVolume();
  ~SystemVolume();
  SystemVolume(const SystemVolume&) = delete;
  SystemVolume& operator=(const SystemVolume&) = delete;

  // Closes both controls and opens them for the line of `component_type`.
  // 1 both found, 0 neither, -1 only mute, -2 only volume. Types: 4 the
  // speakers, 0x1002..0x1006 and 0x100A a source line, 0x1008 the wave output
  // under the speakers; any other leaves both closed. The range is 0..65535,
  // and 0..0 while no line is selected.
  int select_line(int component_type);
  long long volume_min() const;
  long long volume_max() const;
  // One value per channel, left first, clamped to 0..65535 (a line with more
  // channels: see platform/mixer.h). False when no line is selected or the
  // sound server does not take it.
  bool set_volume(long long left, long long right);

 private:
  std::unique_ptr<platform::MixerControl> volume_;
  std::unique_ptr<platform::MixerControl> mute_;
};

}  // namespace media
