#pragma once
// Inside the shell only: the window thread's loop for platform::run_beside_window
// and platform::post_to_window, on Qt's event loop. Made by the Application.
#include <QObject>
#include <functional>
#include <vector>

#include "platform/window_thread.h"

class QEventLoop;

namespace shell {

class WindowLoop final : public platform::WindowLoop {
 public:
  WindowLoop();
  ~WindowLoop() override;
  WindowLoop(const WindowLoop&) = delete;
  WindowLoop& operator=(const WindowLoop&) = delete;

  void serve_until(const std::function<bool()>& finished) override;
  void wake() override;
  void post(std::function<void()> call) override;

 private:
  // Posted calls run only while this lives.
  QObject context_;
  // The waits in progress, innermost last; a wake ends each one's round so it
  // looks at its condition again.
  std::vector<QEventLoop*> waits_;
};

}  // namespace shell
