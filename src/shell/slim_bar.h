#pragma once
// Inside the shell only: the slim position bar. The position always lies in
// [minimum, maximum]; every real change of it (by the user or a write) raises
// the bar's position-changed event, a write of the same value raises nothing.
#include "shell/routed_widget.h"
#include "shell/template_model.h"

namespace shell {

class SlimBar : public Routed<QWidget> {
 public:
  SlimBar(QWidget* parent, SlimSkin skin, long long minimum, long long maximum, long long position);
  long long position() const { return position_; }
  long long minimum() const { return minimum_; }
  long long maximum() const { return maximum_; }
  void set_position(long long value);
  // A minimum above the maximum, or a maximum below the minimum, is refused
  // and changes nothing; an accepted bound clamps the position into range.
  void set_minimum(long long value);
  void set_maximum(long long value);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  void move_to(long long value);  // clamps, raises the event on a change
  long long value_at(int x) const;
  SlimSkin skin_;
  long long minimum_;
  long long maximum_;
  long long position_;
  bool dragging_ = false;
};

}  // namespace shell
