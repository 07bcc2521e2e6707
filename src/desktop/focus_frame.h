#pragma once
// A frame drawn around the control that has the keyboard focus, above it and
// letting every click through.
#include <QPointer>
#include <QWidget>

namespace desktop {

class FocusFrame final : public QWidget {
 public:
  explicit FocusFrame(QWidget* window);
  // Surrounds `target` (a widget of the same window), or hides for none.
  void follow(QWidget* target);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QPointer<QWidget> target_;
};

}  // namespace desktop
