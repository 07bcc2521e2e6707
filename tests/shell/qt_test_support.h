#pragma once
// Shared by the shell's tests: one application per test program, the widgets
// behind units (found by the names the builder gives them), waiting on a
// condition while events run, and recording handler calls.
#include <QWidget>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "shell/events.h"
#include "shell/runtime.h"

namespace shell_test {

// The one Application of the test program, made on first use.
void ensure_application();

QWidget* window_widget(shell::WindowId window);
QWidget* unit_widget(shell::UnitRef unit);

// Runs events until `done` holds or `timeout` passes; returns `done()`.
bool wait_until(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(5));
// Runs events for about `ms` milliseconds.
void pump(int ms = 0);

// Handler calls as the tests see them.
struct Call {
  shell::HandlerId handler;
  shell::EventArgs args;
};

class Recorder {
 public:
  // Binds every handler id to a routine that records its call and answers
  // `answer`.
  void bind_all(shell::Runtime& ui, shell::HandlerResult answer = std::nullopt);
  void bind(shell::Runtime& ui, shell::HandlerId id, shell::HandlerResult answer = std::nullopt);
  std::vector<Call> calls_of(shell::HandlerId id) const;
  const std::vector<Call>& calls() const { return calls_; }
  void clear() { calls_.clear(); }

 private:
  std::vector<Call> calls_;
};

// True when the test must fail rather than skip for want of a display.
bool ci();

}  // namespace shell_test
