/*
 * Lays a tab strip across the top of the control and keeps, for each of its captions, the units
 * placed on that page. The strip's current-page change drives show_page, and each click on a tab
 * is also reported to the host as a tab-clicked event.
 */
#include "shell/tab_control.h"

#include <QPainter>
#include <QTabBar>

namespace shell {

TabControl::TabControl(QWidget* parent, const QStringList& pages, int strip_height, bool expanding)
    : Routed<QWidget>(parent), bar_(new QTabBar(this)), strip_height_(strip_height) {
  bar_->setObjectName(QStringLiteral("tab_strip"));
  bar_->setDrawBase(false);
  bar_->setExpanding(expanding);
  bar_->setDocumentMode(true);
  bar_->setFocusPolicy(Qt::NoFocus);
  bar_->setCursor(Qt::PointingHandCursor);
  for (const QString& caption : pages) bar_->addTab(caption);
  // One unit list per caption, so page_count() equals the strip's tab count.
  pages_.resize(static_cast<std::size_t>(pages.size()));
  QObject::connect(bar_, &QTabBar::currentChanged, this, [this](int page) { show_page(page); });
  // Every click, also on the page already shown: a page may act on it.
  QObject::connect(bar_, &QTabBar::tabBarClicked, this, [this](int page) {
    if (host_ && page >= 0) host_->unit_event(ref_, kTabClicked, {page});
  });
}

void TabControl::add_to_page(int page, QWidget* unit) {
  if (page < 0 || page >= page_count()) return;
  pages_[static_cast<std::size_t>(page)].push_back(unit);
}

int TabControl::current() const {
  return bar_->currentIndex();
}

void TabControl::set_current(int page) {
  if (page < 0 || page >= page_count()) return;
  bar_->setCurrentIndex(page);
}

int TabControl::page_count() const {
  return static_cast<int>(pages_.size());
}

void TabControl::show_page(int page) {
  // Hiding runs before the range check, so a page of -1 (the strip's index with no current tab)
  // hides every page's units and shows none; units destroyed since they were added read as null
  // and are skipped.
  for (int i = 0; i < page_count(); ++i) {
    if (i == page) continue;
    for (QWidget* w : pages_[static_cast<std::size_t>(i)])
      if (w) w->hide();
  }
  if (page < 0 || page >= page_count()) return;
  for (QWidget* w : pages_[static_cast<std::size_t>(page)])
    if (w) w->show();
}

void TabControl::resizeEvent(QResizeEvent* e) {
  // A non-expanding strip is only as wide as its tabs need, never wider than the control.
  const int bar_width = bar_->expanding() ? width() : bar_->sizeHint().width();
  bar_->setGeometry(0, 0, std::min(bar_width, width()), strip_height_);
  Routed<QWidget>::resizeEvent(e);
}

void TabControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.fillRect(QRect(0, strip_height_ - 1, width(), 1), QColor(0xEC, 0xED, 0xF5));
}

}  // namespace shell
