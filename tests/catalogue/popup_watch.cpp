/*
 * A 10 ms timer polls the application's active popup widget; the first time it is a QMenu, the
 * timer records the texts of its visible, non-separator actions, closes the menu and stops. So
 * seen() turns true once, and captions() then holds that one menu.
 */
#include "popup_watch.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

namespace catalogue_test {

struct PopupWatch::Impl {
  QTimer timer;
  bool seen = false;
  std::vector<std::string> captions;
};

PopupWatch::PopupWatch() : impl_(std::make_unique<Impl>()) {
  impl_->timer.setInterval(10);
  // The lambda keeps a raw Impl pointer, which lives as long as the timer that Impl owns.
  QObject::connect(&impl_->timer, &QTimer::timeout, [impl = impl_.get()] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    impl->seen = true;
    for (QAction* action : menu->actions())
      if (!action->isSeparator() && action->isVisible())
        impl->captions.push_back(action->text().toStdString());
    menu->close();
    impl->timer.stop();
  });
  impl_->timer.start();
}

PopupWatch::~PopupWatch() = default;

bool PopupWatch::seen() const {
  return impl_->seen;
}
std::vector<std::string> PopupWatch::captions() const {
  return impl_->captions;
}

}  // namespace catalogue_test
