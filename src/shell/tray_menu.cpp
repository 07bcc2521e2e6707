// The tray icon's right-click menu, built by the program. Qt shows it on a
// right click and reports the click to the runtime as before, so the window's
// tray event keeps its meaning.
#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

#include "shell/qt_text.h"
#include "shell/runtime_impl.h"

namespace shell {

QMenu& Runtime::Impl::tray_menu_made() {
  if (!tray_menu) {
    tray_menu = new QMenu();
    if (tray) tray->setContextMenu(tray_menu);
  }
  return *tray_menu;
}

int Runtime::add_tray_menu_item(std::string_view caption, std::function<void()> chosen) {
  QAction* action = impl_->tray_menu_made().addAction(qstring_from_gbk(caption));
  // Queued: the menu has closed before the item's routine runs.
  QObject::connect(
      action, &QAction::triggered, impl_->context.get(), [chosen = std::move(chosen)] { chosen(); },
      Qt::QueuedConnection);
  impl_->tray_menu_items.push_back(action);
  return static_cast<int>(impl_->tray_menu_items.size()) - 1;
}

void Runtime::add_tray_menu_separator() {
  impl_->tray_menu_made().addSeparator();
}

void Runtime::set_tray_menu_text(int item, std::string_view caption) {
  if (item < 0 || item >= static_cast<int>(impl_->tray_menu_items.size())) return;
  impl_->tray_menu_items[static_cast<std::size_t>(item)]->setText(qstring_from_gbk(caption));
}

void Runtime::popup_tray_menu() {
  if (impl_->tray_menu) impl_->tray_menu->popup(QCursor::pos());
}

}  // namespace shell
