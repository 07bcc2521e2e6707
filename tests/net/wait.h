#pragma once
// Waiting for a condition that another thread makes true.
#include <chrono>
#include <functional>
#include <thread>

namespace net_tests {

// True once `ready()` holds; false when `limit` passes first.
inline bool wait_for(const std::function<bool()>& ready,
                     std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace net_tests
