#pragma once
// The Qt widgets behind the main window and its units, found by the names the
// runtime gives them; null when the window is gone.
#include <QWidget>

#include "shell/unit_ref.h"

namespace desktop {

QWidget* main_window_widget();
QWidget* unit_widget(shell::UnitRef unit);
// The unit of the main window whose widget is `widget` or holds it, if any.
shell::UnitId unit_of(QWidget* widget);

}  // namespace desktop
