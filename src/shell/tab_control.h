#pragma once
// Inside the shell only: the tab control and the page control. Their units lie
// on the control itself, each on one page; switching pages hides the units of
// the other pages and shows those of the new one.
#include <QPointer>
#include <QStringList>
#include <vector>

#include "shell/routed_widget.h"

class QTabBar;

namespace shell {

class TabControl : public Routed<QWidget> {
 public:
  TabControl(QWidget* parent, const QStringList& pages, int strip_height, bool expanding);
  void add_to_page(int page, QWidget* unit);
  int current() const;
  // Out-of-range pages are refused.
  void set_current(int page);
  int page_count() const;
  // Hides the units of every page but `page` and shows those of `page`.
  void show_page(int page);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  QTabBar* bar_;
  int strip_height_;
  std::vector<std::vector<QPointer<QWidget>>> pages_;
};

}  // namespace shell
