#pragma once
// The application object every window needs: one per process, made before the
// Runtime and destroyed after it, before main returns (never in a static's
// destructor: Qt's own globals are gone by then). Holds Qt inside, so that the program's main
// and the tests of other layers never include Qt. Sets Tunewell's font, look
// and icon.
#include <memory>

namespace shell {

class Application {
 public:
  Application(int& argc, char** argv);
  // For tests: no command-line arguments.
  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace shell
