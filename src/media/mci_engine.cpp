// The media engine over platform::Mci.
#include <atomic>

#include "media/media_engine.h"
#include "platform/mci.h"

namespace media {
namespace {

platform::MciOpenRequest mci_request(const OpenRequest& r) {
  return {r.device_type, r.element, r.alias};
}

// Opens into an Mci of its own, which the engine's then adopts.
class MciPendingOpen final : public PendingOpen {
 public:
  explicit MciPendingOpen(const OpenRequest& request) : request_(mci_request(request)) {
    mci_.set_cancel_flag(&cancelled_);
  }
  void wait() override {
    if (!cancelled_) opened_ = mci_.open(request_);
  }
  void cancel() override { cancelled_ = true; }
  bool take_into(platform::Mci& target) { return opened_ && !cancelled_ && target.adopt(mci_); }

 private:
  platform::MciOpenRequest request_;
  std::atomic<bool> cancelled_{false};
  bool opened_ = false;
  platform::Mci mci_;  // last: released first, while the flag it reads still lives
};

class MciEngine final : public MediaEngine {
 public:
  bool open(const OpenRequest& r) override { return mci_.open(mci_request(r)); }
  std::shared_ptr<PendingOpen> begin_open(const OpenRequest& r) override {
    return std::make_shared<MciPendingOpen>(r);
  }
  bool adopt(PendingOpen& open) override {
    return static_cast<MciPendingOpen&>(open).take_into(mci_);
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
