#pragma once
// Inside the shell only: the window thread's loop for platform::post_to_window
// and platform::run_in_background, on Qt's event loop. Made by the Application.
#include <QObject>
#include <functional>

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
  // Posted calls run only while this lives.
  QObject context_;
};

}  // namespace shell
