// The media engine over platform::Mci.
#include "media/media_engine.h"
#include "platform/mci.h"

namespace media {
namespace {

class MciEngine final : public MediaEngine {
 public:
  bool open(const OpenRequest& r) override {
    return mci_.open({r.device_type, r.element, r.alias});
  }
  bool send(std::string_view command, std::string* reply, std::size_t reply_size) override {
    return mci_.send(command, reply, reply_size);
  }
  void prepare() override { platform::Mci::prepare(); }

 private:
  platform::Mci mci_;
};

}  // namespace

std::unique_ptr<MediaEngine> make_mci_engine() {
  return std::make_unique<MciEngine>();
}

}  // namespace media
