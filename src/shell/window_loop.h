#pragma once
// Inside the shell only: the window thread's loop for platform::post_to_window
// and platform::run_in_background, on Qt's event loop. Made by the Application.
#include <QObject>
#include <deque>
#include <functional>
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
  // Runs the oldest posted call.
  void run_next();

  // The calls wait here, under a lock of the standard library's, so that the
  // hand-over from a worker is one a thread checker can see (Qt's own queue
  // locks are out of its sight); Qt's queue only wakes the window thread.
  std::mutex mutex_;
  std::deque<std::function<void()>> calls_;
  // Posted calls run only while this lives.
  QObject context_;
};

}  // namespace shell
