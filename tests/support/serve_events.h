#pragma once
// Serving the window's events from a test, which the program itself never
// does: it only returns to its one loop.
namespace testing_support {

// Handles pending events (timers, repaints, deferred window destruction) for
// about `ms` milliseconds, or one round when 0.
void process_events(int ms = 0);

}  // namespace testing_support
