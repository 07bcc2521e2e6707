#pragma once
// How blocking work stays off the window's thread. Handlers on the window
// thread never wait: they hand blocking work (a request, a stream's open) to
// a worker and return; the worker's outcome comes back as a call posted to the
// window thread, through the loop the window layer installs here. No
// windowing library is seen here: the loop is an interface.
//
// Nothing nests: a posted call runs only when the window thread is idle, so a
// handler never runs inside another one. A completion must still check that
// what it is about to change is still what was asked for (the latest intent
// wins), since the user may have asked for something else meanwhile.
#include <functional>
#include <memory>

namespace platform {

class WindowLoop {
 public:
  virtual ~WindowLoop() = default;
  // From any thread: runs `call` on the window thread soon, in posting order.
  virtual void post(std::function<void()> call) = 0;
};

// Installs the loop of the calling (window) thread; null removes it, and from
// then on posted calls are dropped: the program is ending.
void set_window_loop(WindowLoop* loop);

// Runs `call` on the window thread: posted through the loop, or at once when
// no loop was ever installed (a program or test without windows). Dropped
// once the loop has been removed.
void post_to_window(std::function<void()> call);

// True on the thread that installed the loop (or anywhere when none is).
bool on_window_thread();

// Runs `work` on a worker thread and returns at once; without a loop (never
// installed) it runs right here. `cancel`, when given, is called from the
// window thread at end_background_work to end whatever `work` waits for.
void run_in_background(std::function<void()> work, std::function<void()> cancel = {});

// Runs `work` on a worker, then `done(result)` on the window thread. `done` is
// dropped when the program ends first. Without a loop both run right here.
template <class Result>
void run_then(std::function<Result()> work, std::function<void(Result)> done,
              std::function<void()> cancel = {}) {
  run_in_background(
      [work = std::move(work), done = std::move(done)]() mutable {
        auto result = std::make_shared<Result>(work());
        post_to_window([done = std::move(done), result] { done(std::move(*result)); });
      },
      std::move(cancel));
}

// At the end of the program, on the window thread: cuts every transfer short
// (internet_abort_all), calls each running work's `cancel`, and joins the
// workers. Calls they post afterwards are dropped.
void end_background_work();

// True when no work runs in the background and no posted call waits: what
// was asked for has come back (for tests, which wait for it).
bool background_idle();

}  // namespace platform
