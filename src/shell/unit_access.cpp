// What every unit keeps, and what visible units share: rectangle, visibility
// and the enabled state of their widget.
#include "shell/unit_access.h"

#include <algorithm>

#include "shell/qt_text.h"
#include "shell/unit_kinds.h"

namespace shell {

// Bounds the value to plus or minus one billion before narrowing, so the cast to int cannot wrap:
// 5000000000 becomes 1000000000 and -5000000000 becomes -1000000000.
int clamp_int(long long v) {
  return static_cast<int>(std::clamp<long long>(v, -1000000000LL, 1000000000LL));
}

// The template caption is UTF-8; it is converted to GBK through a QString so that caption_ holds
// the same encoding that set_text receives and text returns. Colours absent from the template stay
// unset, and number() then reports its defaults for them.
UnitAccess::UnitAccess(const UnitTemplate& t)
    : rect_(t.rect),
      caption_(gbk_from_qstring(qstring_from_u8(t.caption))),
      text_color_(t.text_color),
      back_color_(t.back_color) {}

// Only the caption is kept here; every other text property reads as empty unless a kind overrides
// it.
std::string UnitAccess::text(Prop prop) const {
  return prop == Prop::caption ? caption_ : std::string();
}

bool UnitAccess::set_text(Prop prop, std::string_view value) {
  // The same text again changes nothing: no repaint, no new shape.
  if (prop != Prop::caption || caption_ == value) return false;
  caption_ = std::string(value);
  // The result is whatever the kind's show_caption reports; the base version returns false, so a
  // unit with no visible caption never asks for the window to be shaped again.
  return show_caption(qstring_from_gbk(value));
}

long long UnitAccess::number(Prop prop) const {
  // Read through the virtual rect(), so a visible unit reports its widget's current geometry
  // rather than the template's.
  const Rect r = rect();
  switch (prop) {
    case Prop::left:
      return r.left;
    case Prop::top:
      return r.top;
    case Prop::width:
      return r.width;
    case Prop::height:
      return r.height;
    case Prop::text_color:
      // An unset text colour reads 0 and an unset back colour reads 0xFFFFFF.
      return text_color_.value_or(0);
    case Prop::back_color:
      return back_color_.value_or(0xFFFFFF);
    // Kinds without a selection report -1, the same value selected_row gives when nothing is
    // selected.
    case Prop::current_index:
      return -1;
    case Prop::edit_attribute:
      return edit_attribute_;
    default:
      return 0;
  }
}

bool UnitAccess::set_number(Prop prop, long long value) {
  // The clamped int is used only for the rectangle; colours and the edit attribute keep the full
  // long long.
  const int v = clamp_int(value);
  switch (prop) {
    case Prop::left:
    case Prop::top:
    case Prop::width:
    case Prop::height: {
      Rect r = rect();
      if (prop == Prop::left) r.left = v;
      if (prop == Prop::top) r.top = v;
      // A negative size becomes 0: set_number(width, -5) stores width 0.
      if (prop == Prop::width) r.width = std::max(v, 0);
      if (prop == Prop::height) r.height = std::max(v, 0);
      // Any rectangle write reports true, even when the value is unchanged.
      set_rect(r);
      return true;
    }
    case Prop::text_color:
      text_color_ = value;
      return show_text_color(value);
    case Prop::back_color:
      back_color_ = value;
      return show_back_color(value);
    case Prop::edit_attribute:
      edit_attribute_ = value;
      // The edit attribute is only stored; nothing on screen changes, so no reshaping is asked
      // for.
      return false;
    default:
      return false;
  }
}

// Kinds without flags read false and ignore writes.
bool UnitAccess::flag(Prop) const {
  return false;
}

bool UnitAccess::set_flag(Prop, bool) {
  return false;
}

// Kinds without byte properties read "" and ignore writes.
std::string UnitAccess::bytes(Prop) const {
  return {};
}

void UnitAccess::set_bytes(Prop, const std::string&) {}

// ---------------------------------------------------------------- visible units

WidgetUnit::WidgetUnit(const UnitTemplate& t, QWidget* widget) : UnitAccess(t), widget_(widget) {}

Rect WidgetUnit::rect() const {
  // The QPointer is null once the widget has been destroyed; the last rectangle set is reported
  // then.
  if (!widget_) return UnitAccess::rect();
  return {widget_->x(), widget_->y(), widget_->width(), widget_->height()};
}

void WidgetUnit::set_rect(const Rect& r) {
  // The stored rectangle is updated first, so it still holds the last value if the widget
  // disappears later.
  UnitAccess::set_rect(r);
  if (widget_) widget_->setGeometry(r.left, r.top, r.width, r.height);
}

bool WidgetUnit::flag(Prop prop) const {
  // isHidden reflects the widget's own hidden state, not its ancestors', so a unit inside a hidden
  // parent can still read as visible.
  if (prop == Prop::visible) return widget_ && !widget_->isHidden();
  // Qt sets WA_ForceDisabled only when setEnabled(false) is called on the widget itself, so a unit
  // disabled only through a disabled parent reads false.
  if (prop == Prop::disabled) return widget_ && widget_->testAttribute(Qt::WA_ForceDisabled);
  return UnitAccess::flag(prop);
}

bool WidgetUnit::set_flag(Prop prop, bool value) {
  if (!widget_) return false;
  if (prop == Prop::visible) {
    // Setting the state it already has changes nothing and asks for no reshape.
    if (widget_->isHidden() == !value) return false;
    widget_->setVisible(value);
    return true;
  }
  // A change to the enabled state falls through to the base, which returns false: it does not
  // change the window's shape.
  if (prop == Prop::disabled) widget_->setEnabled(!value);
  return UnitAccess::set_flag(prop, value);
}

}  // namespace shell
