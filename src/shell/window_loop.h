#pragma once
// Inside the shell only: the window thread's loop for platform::post_to_window
// and platform::run_in_background, on Qt's event loop. Made by the Application.
#include <QObject>
#include <QSocketNotifier>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/window_thread.h"

namespace shell {

class WindowLoop final : public platform::WindowLoop {
 public:
  WindowLoop();
  // Ends the background work first: its completions are dropped.
  ~WindowLoop() override;
  WindowLoop(const WindowLoop&) = delete;
  WindowLoop& operator=(const WindowLoop&) = delete;

  void post(std::function<void()> call) override;

 private:
  // Runs the calls posted so far, oldest first, once the wake-up was read.
  void run_posted();

  // The calls wait here under a lock of the standard library's, and a worker
  // wakes the window thread through an eventfd: nothing a worker made is
  // handed over inside Qt, whose locks a thread checker cannot see.
  std::mutex mutex_;
  std::deque<std::function<void()>> calls_;
  int wake_fd_ = -1;
  // Posted calls run only while this lives.
  QObject context_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace shell
