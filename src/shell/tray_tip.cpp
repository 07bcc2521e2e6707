// The tray icon's hover text that the program keeps up to date (what plays),
// shown whenever the window gives its tray icon no tip of its own.
#include <QSystemTrayIcon>

#include "shell/qt_text.h"
#include "shell/runtime_impl.h"

namespace shell {

QString Runtime::Impl::tray_tip_for(std::string_view own_gbk) const {
  // The window's tip holds at most 62 characters.
  if (!own_gbk.empty() || tray_tip.empty()) return qstring_from_gbk(own_gbk).left(62);
  return qstring_from_gbk(tray_tip);
}

void Runtime::set_tray_tip(std::string_view tip) {
  if (impl_->tray_tip == tip) return;
  impl_->tray_tip = std::string(tip);
  if (impl_->tray && impl_->tray_own_tip.empty())
    impl_->tray->setToolTip(impl_->tray_tip_for(impl_->tray_own_tip));
}

std::string Runtime::tray_tip() const {
  return impl_->tray && impl_->tray_own_tip.empty() ? impl_->tray_tip : impl_->tray_own_tip;
}

}  // namespace shell
