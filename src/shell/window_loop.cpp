#include "shell/window_loop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>

namespace shell {
namespace {

// The code a wait's round ends with when woken; any other code means that
// QCoreApplication::exit ended every loop of the thread: the program ends.
constexpr int kWoken = 0x7757;

}  // namespace

WindowLoop::WindowLoop() {
  platform::set_window_loop(this);
}

WindowLoop::~WindowLoop() {
  platform::set_window_loop(nullptr);
}

void WindowLoop::serve_until(const std::function<bool()>& finished) {
  QEventLoop loop;
  waits_.push_back(&loop);
  while (!finished()) {
    if (loop.exec() != kWoken) break;
  }
  waits_.erase(std::find(waits_.begin(), waits_.end(), &loop));
}

void WindowLoop::wake() {
  QMetaObject::invokeMethod(
      &context_,
      [this] {
        // A wait's loop runs only while no wait nested inside it does; an
        // outer one ends its round as soon as the inner ones have returned.
        for (QEventLoop* loop : waits_) loop->exit(kWoken);
      },
      Qt::QueuedConnection);
}

void WindowLoop::post(std::function<void()> call) {
  QMetaObject::invokeMethod(&context_, std::move(call), Qt::QueuedConnection);
}

}  // namespace shell
