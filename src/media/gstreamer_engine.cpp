// The media engine over platform::AudioStream.
#include <atomic>
#include <string>

#include "media/media_engine.h"
#include "platform/audio_stream.h"

namespace media {
namespace {

// Opens into a stream of its own, which the engine's then adopts.
class StreamPendingOpen final : public PendingOpen {
 public:
  explicit StreamPendingOpen(std::string_view location) : location_(location) {
    stream_.set_cancel_flag(&cancelled_);
  }
  void wait() override {
    if (!cancelled_) opened_ = stream_.open(location_);
  }
  void cancel() override { cancelled_ = true; }
  bool take_into(platform::AudioStream& target) {
    return opened_ && !cancelled_ && target.adopt(stream_);
  }

 private:
  std::string location_;
  std::atomic<bool> cancelled_{false};
  bool opened_ = false;
  platform::AudioStream stream_;  // last: released first, while the flag it reads still lives
};

class GstreamerEngine final : public MediaEngine {
 public:
  bool open(std::string_view location) override { return stream_.open(location); }
  std::shared_ptr<PendingOpen> begin_open(std::string_view location) override {
    return std::make_shared<StreamPendingOpen>(location);
  }
  bool adopt(PendingOpen& open) override {
    return static_cast<StreamPendingOpen&>(open).take_into(stream_);
  }
  bool close() override { return stream_.close(); }
  bool play() override { return stream_.play(); }
  bool pause() override { return stream_.pause(); }
  bool seek(long long ms) override { return stream_.seek(ms); }
  std::optional<long long> position_ms() override { return stream_.position_ms(); }
  std::optional<long long> length_ms() override { return stream_.length_ms(); }
  bool set_volume(double volume) override { return stream_.set_volume(volume); }
  std::optional<double> volume() override { return stream_.volume(); }
  void prepare() override { platform::AudioStream::prepare(); }

 private:
  platform::AudioStream stream_;
};

}  // namespace

std::unique_ptr<MediaEngine> make_gstreamer_engine() {
  return std::make_unique<GstreamerEngine>();
}

}  // namespace media
