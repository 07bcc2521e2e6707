/*
 * These helpers give every shell test one shared application, find widgets by the object names
 * built from window and unit ids, and run the event loop in small slices while waiting. Recorder
 * binds handler ids on a Runtime to closures that append each call to its own list and return a
 * fixed answer, so the Recorder must outlive those bindings.
 */
#include "qt_test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdlib>

#include "program/handler_ids.h"
#include "shell/application.h"
#include "support/serve_events.h"

namespace shell_test {

// Kept to the end of the process on purpose: destroyed among the exit
// handlers it would outlive Qt's own globals. A pointer the whole program can
// see, so that the leak checker finds it still held.
shell::Application* g_application = nullptr;

// The application is created on the first call and never deleted, so later calls reuse it.
void ensure_application() {
  if (!g_application) g_application = new shell::Application();
}

QWidget* window_widget(shell::WindowId window) {
  // The name is the id as eight zero-padded hex digits, for example "WINDOW_0000001A" for 26. The
  // comparison ignores case, so toUpper does not change the match.
  const QString name = QStringLiteral("window_%1").arg(window, 8, 16, QLatin1Char('0')).toUpper();
  for (QWidget* w : QApplication::allWidgets())
    if (w->objectName().compare(name, Qt::CaseInsensitive) == 0) return w;
  return nullptr;
}

QWidget* unit_widget(shell::UnitRef unit) {
  QWidget* win = window_widget(unit.window);
  if (!win) return nullptr;
  const QString name = QStringLiteral("unit_%1").arg(unit.unit, 8, 16, QLatin1Char('0'));
  // Units are looked up only among the window's descendants, so equal unit names in other windows
  // do not collide.
  for (QWidget* w : win->findChildren<QWidget*>())
    if (w->objectName().compare(name, Qt::CaseInsensitive) == 0) return w;
  return nullptr;
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    // The condition is checked once more at the deadline, so one met during the last slice still
    // counts.
    if (clock.elapsed() > timeout.count()) return done();
    testing_support::process_events(5);
  }
  return true;
}

void pump(int ms) {
  testing_support::process_events(ms);
}

void Recorder::bind(shell::Runtime& ui, shell::HandlerId id, shell::HandlerResult answer) {
  // The closure captures this, so calls land in this Recorder for as long as the binding lasts.
  ui.bind(id, [this, id, answer](const shell::EventArgs& args) {
    calls_.push_back({id, args});
    return answer;
  });
}

void Recorder::bind_all(shell::Runtime& ui, shell::HandlerResult answer) {
  // The loop walks every id from 0 up to, but not including, count_.
  for (int i = 0; i < static_cast<int>(shell::HandlerId::count_); ++i)
    bind(ui, static_cast<shell::HandlerId>(i), answer);
}

std::vector<Call> Recorder::calls_of(shell::HandlerId id) const {
  std::vector<Call> out;
  for (const Call& c : calls_)
    if (c.handler == id) out.push_back(c);
  return out;
}

bool ci() {
  const char* v = std::getenv("CI");
  // Only the exact value "true" counts; an unset or other value does not.
  return v && std::string(v) == "true";
}

}  // namespace shell_test
