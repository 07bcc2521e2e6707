#pragma once
// Inside the shell only: every control is a Qt widget that reports its events
// to the runtime after Qt has handled them, so that a handler sees the control
// as the user left it (a right-click has already selected its row).
#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include "shell/events.h"
#include "shell/unit_ref.h"

namespace shell {

class UnitHost {
 public:
  virtual ~UnitHost() = default;
  // Before Qt's own handling; true consumes the event (a refused close).
  virtual bool before_event(UnitRef ref, QWidget* unit, QEvent* e) = 0;
  // After Qt's own handling. `source` received the event: the unit itself or
  // its viewport; coordinates are taken relative to `unit`.
  virtual void after_event(UnitRef ref, QWidget* unit, QWidget* source, QEvent* e) = 0;
  // A kind's own event: clicked, content changed, position changed, tick.
  virtual void unit_event(UnitRef ref, EventId event, const EventArgs& args = {}) = 0;
};

// The link from a control to the runtime; cut when the unit's window goes, so
// that a widget waiting for its deferred deletion reports nothing.
class RoutedLink {
 public:
  virtual ~RoutedLink() = default;
  void attach(UnitHost* host, UnitRef ref) {
    host_ = host;
    ref_ = ref;
  }
  void detach() { host_ = nullptr; }
  UnitRef unit_ref() const { return ref_; }

 protected:
  UnitHost* host_ = nullptr;
  UnitRef ref_{};
};

template <class Base>
class Routed : public Base, public RoutedLink {
 public:
  using Base::Base;

 protected:
  bool event(QEvent* e) override {
    if (host_ && host_->before_event(ref_, this, e)) return true;
    QPointer<QWidget> alive(this);
    const bool handled = Base::event(e);
    if (alive && host_) host_->after_event(ref_, this, this, e);
    return handled;
  }
};

// Scroll areas (lists) get their mouse events through the viewport. An empty
// list shows a short hint in place of its rows.
template <class Base>
class RoutedView : public Routed<Base> {
 public:
  using Routed<Base>::Routed;
  void set_empty_hint(const QString& hint) { empty_hint_ = hint; }

 protected:
  void paintEvent(QPaintEvent* e) override {
    Base::paintEvent(e);
    if (empty_hint_.isEmpty() || !this->model() || this->model()->rowCount() > 0) return;
    QPainter p(this->viewport());
    p.setPen(QColor(0xA4, 0xA8, 0xBC));
    // The part of the list the user sees: a list may reach past its parent.
    const QRect seen = this->viewport()->visibleRegion().boundingRect().adjusted(12, 0, -12, 0);
    p.drawText(seen.adjusted(0, seen.height() / 3, 0, 0),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, empty_hint_);
  }

  bool viewportEvent(QEvent* e) override {
    QPointer<QWidget> alive(this);
    const bool handled = Base::viewportEvent(e);
    if (alive && this->host_) this->host_->after_event(this->ref_, this, this->viewport(), e);
    return handled;
  }

 private:
  QString empty_hint_;
};

}  // namespace shell
