#include "shell/window_loop.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace shell {

WindowLoop::WindowLoop() : wake_fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (wake_fd_ >= 0) {
    notifier_ = std::make_unique<QSocketNotifier>(wake_fd_, QSocketNotifier::Read, &context_);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, &context_, [this] {
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t got = read(wake_fd_, &count, sizeof count);
      run_posted();
    });
  }
  platform::set_window_loop(this);
}

WindowLoop::~WindowLoop() {
  platform::end_background_work();
  notifier_.reset();
  if (wake_fd_ >= 0) close(wake_fd_);
}

void WindowLoop::post(std::function<void()> call) {
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  if (wake_fd_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t put = write(wake_fd_, &one, sizeof one);
  } else {
    // No eventfd (never seen on Linux): Qt's own queue wakes the loop.
    QMetaObject::invokeMethod(
        &context_, [this] { run_posted(); }, Qt::QueuedConnection);
  }
}

void WindowLoop::run_posted() {
  // Only the calls posted so far: one a call posts waits for the next round,
  // after the window's own events, as a click would.
  std::deque<std::function<void()>> due;
  {
    std::lock_guard lock(mutex_);
    due.swap(calls_);
  }
  for (std::function<void()>& call : due) call();
}

}  // namespace shell
