#pragma once
// How blocking work stays off the window's thread. The program's handlers run
// one after another on the window thread and wait for each request in turn,
// which keeps the order of requests fixed; while such a wait lasts, the work
// runs on a worker thread and the window thread keeps serving its events
// through the loop the window layer installs here. No windowing library is
// seen here: the loop is an interface.
//
// Re-entrancy: an event served during a wait may start another handler, which
// runs (and may wait itself) nested inside the first wait; the first one
// resumes only when the nested one has returned. A handler must therefore
// check, after every wait, that what it is about to change is still what it
// began with (see the intent counters of the catalogue).
#include <functional>

namespace platform {

class WindowLoop {
 public:
  virtual ~WindowLoop() = default;
  // On the window thread: serves events until `finished()` is true, or
  // returns early when the program is ending.
  virtual void serve_until(const std::function<bool()>& finished) = 0;
  // From any thread: `finished` of the waits may have changed.
  virtual void wake() = 0;
  // From any thread: runs `call` on the window thread soon, in posting order.
  virtual void post(std::function<void()> call) = 0;
};

// Installs the loop of the calling (window) thread; null removes it.
void set_window_loop(WindowLoop* loop);

// Runs `work` to its end. Called on the window thread with a loop installed,
// `work` runs on a worker thread while the loop serves events; anywhere else
// it runs right here. When the program ends during the wait, every transfer is
// cut short (internet_abort_all), and `cancel` (when given) is called on the
// window thread to end whatever else `work` waits for, so that it ends at once.
void run_beside_window(const std::function<void()>& work, const std::function<void()>& cancel = {});

// Runs `call` on the window thread: posted through the loop, or at once when
// no loop is installed.
void post_to_window(std::function<void()> call);

// True on the thread that installed the loop (or anywhere when none is).
bool on_window_thread();

}  // namespace platform
