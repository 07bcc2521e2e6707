/*
 * Finds the main window among the application's top-level widgets by its object name, each time it
 * is asked. Units are mapped to child widgets and back through "unit_"-prefixed object names, so
 * lookups give null or 0 once the window is gone.
 */
#include "desktop/main_window.h"

#include <QApplication>

#include "program/units.h"
#include "shell/runtime_impl.h"

namespace desktop {

QWidget* main_window_widget() {
  const QString name = shell::window_object_name(shell::units::kMainWindowId);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == name) return w;
  return nullptr;
}

QWidget* unit_widget(shell::UnitRef unit) {
  QWidget* window = main_window_widget();
  if (!window || unit.window != shell::units::kMainWindowId) return nullptr;
  return window->findChild<QWidget*>(shell::unit_object_name(unit.unit));
}

shell::UnitId unit_of(QWidget* widget) {
  QWidget* window = main_window_widget();
  for (QWidget* w = widget; w && w != window; w = w->parentWidget()) {
    const QString name = w->objectName();
    if (name.startsWith(QStringLiteral("unit_")))
      return static_cast<shell::UnitId>(name.mid(5).toUInt(nullptr, 16));
  }
  return 0;
}

}  // namespace desktop
