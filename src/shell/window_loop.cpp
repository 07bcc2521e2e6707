#include "shell/window_loop.h"

namespace shell {

WindowLoop::WindowLoop() {
  platform::set_window_loop(this);
}

WindowLoop::~WindowLoop() {
  platform::end_background_work();
}

void WindowLoop::post(std::function<void()> call) {
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  QMetaObject::invokeMethod(
      &context_, [this] { run_next(); }, Qt::QueuedConnection);
}

void WindowLoop::run_next() {
  std::function<void()> call;
  {
    std::lock_guard lock(mutex_);
    if (calls_.empty()) return;
    call = std::move(calls_.front());
    calls_.pop_front();
  }
  call();
}

}  // namespace shell
