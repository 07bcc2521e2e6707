#pragma once
// Inside the shell only: the properties of one unit, answered by its kind. The
// base keeps what any unit keeps as last set (rectangle, caption, colours, the
// edit attribute); each kind overrides what it shows or holds itself. A
// property the kind lacks reads as the empty value (0, false, "") and ignores
// writes. Setters return true when what the window shows may have changed, so
// that a colour-keyed window is shaped again.
#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "shell/runtime.h"
#include "shell/template_model.h"

namespace shell {

class UnitAccess {
 public:
  explicit UnitAccess(const UnitTemplate& t);
  virtual ~UnitAccess() = default;
  UnitAccess(const UnitAccess&) = delete;
  UnitAccess& operator=(const UnitAccess&) = delete;

  virtual std::string text(Prop prop) const;
  virtual bool set_text(Prop prop, std::string_view value);
  virtual long long number(Prop prop) const;
  virtual bool set_number(Prop prop, long long value);
  virtual bool flag(Prop prop) const;
  virtual bool set_flag(Prop prop, bool value);
  virtual std::string bytes(Prop prop) const;
  virtual void set_bytes(Prop prop, const std::string& value);

 protected:
  // The caption as the kind shows it; the stored one is already updated.
  virtual bool show_caption(const QString&) { return false; }
  virtual bool show_text_color(long long) { return false; }
  virtual bool show_back_color(long long) { return false; }
  // The unit's rectangle: the widget's, or the template's for non-visual units.
  virtual Rect rect() const { return rect_; }
  virtual void set_rect(const Rect& r) { rect_ = r; }

 private:
  Rect rect_;
  std::string caption_;  // GBK, as last set
  std::optional<long long> text_color_;
  std::optional<long long> back_color_;
  long long edit_attribute_ = 0;
};

// Numbers written to Qt's int properties.
int clamp_int(long long v);

}  // namespace shell
