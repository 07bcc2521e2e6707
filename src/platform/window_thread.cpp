#include "platform/window_thread.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/internet.h"

namespace platform {
namespace {

std::mutex g_mutex;
WindowLoop* g_loop = nullptr;
std::thread::id g_window_thread;

WindowLoop* loop_of_this_thread() {
  std::lock_guard lock(g_mutex);
  return g_loop && std::this_thread::get_id() == g_window_thread ? g_loop : nullptr;
}

}  // namespace

void set_window_loop(WindowLoop* loop) {
  std::lock_guard lock(g_mutex);
  g_loop = loop;
  g_window_thread = std::this_thread::get_id();
}

bool on_window_thread() {
  std::lock_guard lock(g_mutex);
  return !g_loop || std::this_thread::get_id() == g_window_thread;
}

void run_beside_window(const std::function<void()>& work, const std::function<void()>& cancel) {
  WindowLoop* loop = loop_of_this_thread();
  if (!loop) {
    work();
    return;
  }
  std::atomic<bool> done{false};
  std::thread worker([&] {
    work();
    done = true;
    loop->wake();
  });
  loop->serve_until([&] { return done.load(); });
  // Back early only when the program ends: nothing may keep it waiting.
  if (!done) {
    internet_abort_all();
    if (cancel) cancel();
  }
  worker.join();
}

void post_to_window(std::function<void()> call) {
  WindowLoop* loop = nullptr;
  {
    std::lock_guard lock(g_mutex);
    loop = g_loop;
  }
  if (loop)
    loop->post(std::move(call));
  else
    call();
}

}  // namespace platform
