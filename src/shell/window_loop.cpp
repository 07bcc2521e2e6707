#include "shell/window_loop.h"

namespace shell {

WindowLoop::WindowLoop() {
  platform::set_window_loop(this);
}

WindowLoop::~WindowLoop() {
  platform::end_background_work();
}

void WindowLoop::post(std::function<void()> call) {
  QMetaObject::invokeMethod(&context_, std::move(call), Qt::QueuedConnection);
}

}  // namespace shell
