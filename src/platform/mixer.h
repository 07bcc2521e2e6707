#pragma once
// The audio mixer, served by the desktop's sound server (PulseAudio, or
// PipeWire through its PulseAudio service). There is one mixer device, number
// 0: the sound server; when the server does not answer there is none.
//
// Lines, by component type:
//   4 (speakers)        the server's default sink, with a volume and a mute control
//   0x1003 (microphone) the server's default source, unless that is only the
//                       monitor of a sink, with a volume and a mute control
// Every other line (line in, synthesizer, CD, telephone, analog, the wave
// output under the speakers, ...) has no equivalent on the server: not found.
// A line follows the server's default as it changes: a control always acts on
// the sink (or source) that is the default at the time of the call.
//
// Volume controls range from 0 to 65535, mapped linearly onto the server's
// volume from silence (0) to 100 % (65535); values outside are clamped. Mute
// controls take 0 (sound) or 1 (muted).
//
// Every call blocks at most kMixerTimeoutMs per step (connecting, then each
// request to the server); a server that is missing, dead or hung fails.
#include <memory>
#include <string>
#include <vector>

namespace platform {

inline constexpr unsigned kMixerLineSpeakers = 4;
inline constexpr unsigned kMixerLineWaveOut = 0x1008;
inline constexpr unsigned kMixerLineMicrophone = 0x1003;
inline constexpr unsigned kMixerControlVolume = 0x50030001;
inline constexpr unsigned kMixerControlMute = 0x20010002;
inline constexpr int kMixerTimeoutMs = 2000;

// 1 when the sound server answers, else 0.
int mixer_device_count();

class MixerControl {
 public:
  // Opens mixer device `device` and finds the control of `control_type` on
  // the line of `component_type`, or (when `source_type` is not 0) on the
  // source line of that type connected to it. nullptr when the device, the
  // line or the control is missing.
  static std::unique_ptr<MixerControl> open(unsigned device, unsigned component_type,
                                            unsigned source_type, unsigned control_type);
  ~MixerControl();
  MixerControl(const MixerControl&) = delete;
  MixerControl& operator=(const MixerControl&) = delete;

  unsigned control_type() const { return control_type_; }
  unsigned channels() const { return channels_; }  // the line's channel count when opened
  long long minimum() const { return 0; }
  long long maximum() const { return control_type_ == kMixerControlVolume ? 65535 : 1; }
  const std::string& name() const { return name_; }

  // Sets the control. A volume takes one value per channel, the first value
  // for the first channel: missing values of further channels follow their
  // side (a left channel takes the first value, a right one the second, any
  // other the mean of the first two); surplus values are ignored. A mute
  // takes the first value. False when the server does not take it.
  bool set_values(const std::vector<long long>& values);
  // The control's current value per channel (one value for a mute). False
  // when the server does not answer.
  bool get_values(std::vector<long long>& values);

 private:
  struct Connection;
  friend int mixer_device_count();
  MixerControl(std::unique_ptr<Connection> connection, unsigned line, unsigned control_type);
  bool refresh();

  std::unique_ptr<Connection> connection_;
  unsigned line_ = 0;
  unsigned control_type_ = 0;
  unsigned channels_ = 0;
  std::string name_;
};

}  // namespace platform
