/*
 * Keeps the window loop, the window thread's id and the workers in globals under one mutex.
 * post_to_window counts calls and forwards them to the loop, run_in_background starts a thread per
 * work and reaps finished ones, and end_background_work takes the list, cancels and joins. A
 * removed loop differs from one never installed: g_loop_removed makes later posts and work be
 * dropped rather than run inline.
 */
#include "platform/window_thread.h"

#include <list>
#include <mutex>
#include <thread>

#include "platform/internet.h"

namespace platform {
namespace {

struct Worker {
  std::thread thread;
  std::function<void()> cancel;
  bool done = false;
};

std::mutex g_mutex;
WindowLoop* g_loop = nullptr;
bool g_loop_removed = false;
std::thread::id g_window_thread;
std::list<Worker> g_workers;
int g_posted = 0;  // calls posted through the loop and not run yet

// Joins the workers that have finished; called with g_mutex held, so the
// threads joined here no longer touch it.
void reap_locked() {
  for (auto it = g_workers.begin(); it != g_workers.end();) {
    if (it->done) {
      it->thread.join();
      it = g_workers.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

void set_window_loop(WindowLoop* loop) {
  std::lock_guard lock(g_mutex);
  g_loop = loop;
  g_loop_removed = loop == nullptr;
  g_window_thread = std::this_thread::get_id();
}

bool on_window_thread() {
  std::lock_guard lock(g_mutex);
  return !g_loop || std::this_thread::get_id() == g_window_thread;
}

void post_to_window(std::function<void()> call) {
  WindowLoop* loop = nullptr;
  {
    std::lock_guard lock(g_mutex);
    if (g_loop_removed) return;
    loop = g_loop;
  }
  if (!loop) {
    call();
    return;
  }
  {
    std::lock_guard lock(g_mutex);
    // Counted before posting, so background_idle cannot report idle between the post and the
    // call's run.
    ++g_posted;
  }
  loop->post([call = std::move(call)] {
    {
      std::lock_guard lock(g_mutex);
      --g_posted;
    }
    call();
  });
}

void run_in_background(std::function<void()> work, std::function<void()> cancel) {
  std::unique_lock lock(g_mutex);
  if (!g_loop) {
    lock.unlock();
    if (!g_loop_removed) work();
    return;
  }
  reap_locked();
  g_workers.emplace_back();
  // std::list keeps this element's address fixed while other workers are added, erased or spliced,
  // so the thread may hold the pointer.
  Worker* worker = &g_workers.back();
  worker->cancel = std::move(cancel);
  worker->thread = std::thread([worker, work = std::move(work)] {
    work();
    std::lock_guard done_lock(g_mutex);
    worker->done = true;
  });
}

void end_background_work() {
  std::list<Worker> workers;
  {
    std::lock_guard lock(g_mutex);
    g_loop = nullptr;
    g_loop_removed = true;
    // Moved out so the joins below run without g_mutex, which each finishing worker takes to set
    // done.
    workers.splice(workers.end(), g_workers);
  }
  internet_abort_all();
  for (Worker& worker : workers)
    if (worker.cancel) worker.cancel();
  for (Worker& worker : workers) worker.thread.join();
}

bool background_idle() {
  std::lock_guard lock(g_mutex);
  for (const Worker& worker : g_workers)
    if (!worker.done) return false;
  return g_posted == 0;
}

}  // namespace platform
