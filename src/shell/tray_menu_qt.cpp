// The tray menu on the tray icon itself: Qt shows it on a right click and
// reports the click to the runtime as before, so the window's tray event keeps
// its meaning.
#include <QMenu>
#include <QSystemTrayIcon>

#include "shell/qt_text.h"
#include "shell/runtime_impl.h"
#include "shell/tray_menu.h"

namespace shell {

void attach_tray_menu(QSystemTrayIcon& tray, TrayMenu& items) {
  auto* menu = new QMenu();
  QObject::connect(&tray, &QObject::destroyed, [menu, &items] {
    items.on_tip_changed({});
    delete menu;
  });
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, &items] {
    menu->clear();
    for (const TrayMenu::Item& item : items.items()) {
      if (!item.run) {
        menu->addSeparator();
        continue;
      }
      const std::string caption = item.caption ? item.caption() : std::string();
      QAction* action = menu->addAction(QString::fromStdString(caption));
      // Queued: the menu closes before the item's routine runs.
      QObject::connect(
          action, &QAction::triggered, menu, [run = item.run] { run(); }, Qt::QueuedConnection);
    }
  });
  tray.setContextMenu(menu);
  items.on_tip_changed([&tray](const std::string& tip) {
    if (!tip.empty()) tray.setToolTip(QString::fromStdString(tip));
  });
}

QString tray_tip(std::string_view own_gbk, const TrayMenu& items) {
  if (own_gbk.empty() && !items.tip().empty()) return QString::fromStdString(items.tip());
  // The tip holds at most 62 characters.
  return qstring_from_gbk(own_gbk).left(62);
}

}  // namespace shell
