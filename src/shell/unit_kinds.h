#pragma once
// Inside the shell only: the property access of each unit kind. The builder
// makes a kind's access together with its control; a new kind of control
// brings its own class here.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "shell/picture_controls.h"
#include "shell/slim_bar.h"
#include "shell/tab_control.h"
#include "shell/text_label.h"
#include "shell/unit_access.h"

namespace shell {

// Visible units: the widget's rectangle, visibility and enabled state.
class WidgetUnit : public UnitAccess {
 public:
  WidgetUnit(const UnitTemplate& t, QWidget* widget);
  bool flag(Prop prop) const override;
  bool set_flag(Prop prop, bool value) override;

 protected:
  Rect rect() const override;
  void set_rect(const Rect& r) override;

 private:
  QPointer<QWidget> widget_;
};

class LabelUnit final : public WidgetUnit {
 public:
  LabelUnit(const UnitTemplate& t, TextLabel* label);

 protected:
  bool show_caption(const QString& caption) override;
  bool show_text_color(long long rgb) override;
  bool show_back_color(long long rgb) override;

 private:
  QPointer<TextLabel> label_;
};

// The caption is the box's content, read from it and written to it at once.
class EditUnit final : public WidgetUnit {
 public:
  EditUnit(const UnitTemplate& t, QLineEdit* edit);
  std::string text(Prop prop) const override;
  bool set_text(Prop prop, std::string_view value) override;

 protected:
  bool show_text_color(long long rgb) override;
  bool show_back_color(long long rgb) override;

 private:
  QPointer<QLineEdit> edit_;
};

// Push and picture buttons: the pressed state of a two-state button.
class ButtonUnit : public WidgetUnit {
 public:
  ButtonUnit(const UnitTemplate& t, QAbstractButton* button);
  bool flag(Prop prop) const override;
  bool set_flag(Prop prop, bool value) override;

 protected:
  QPointer<QAbstractButton> button_;
};

class PushButtonUnit final : public ButtonUnit {
 public:
  using ButtonUnit::ButtonUnit;

 protected:
  bool show_caption(const QString& caption) override;
};

class PictureBoxUnit final : public WidgetUnit {
 public:
  PictureBoxUnit(const UnitTemplate& t, PictureBox* box);
  std::string bytes(Prop prop) const override;
  void set_bytes(Prop prop, const std::string& value) override;

 private:
  QPointer<PictureBox> box_;
  std::string picture_;  // the bytes of the picture shown
};

class SlimBarUnit final : public WidgetUnit {
 public:
  SlimBarUnit(const UnitTemplate& t, SlimBar* bar);
  long long number(Prop prop) const override;
  bool set_number(Prop prop, long long value) override;

 private:
  QPointer<SlimBar> bar_;
};

// Tab and page controls: the current page.
class TabsUnit final : public WidgetUnit {
 public:
  TabsUnit(const UnitTemplate& t, TabControl* tabs);
  long long number(Prop prop) const override;
  bool set_number(Prop prop, long long value) override;

 private:
  QPointer<TabControl> tabs_;
};

// List boxes and list views: the selected row.
class ItemViewUnit final : public WidgetUnit {
 public:
  ItemViewUnit(const UnitTemplate& t, QAbstractItemView* view);
  long long number(Prop prop) const override;
  bool set_number(Prop prop, long long value) override;

 private:
  QPointer<QAbstractItemView> view_;
};

class TimerUnit final : public UnitAccess {
 public:
  TimerUnit(const UnitTemplate& t, QTimer* timer);
  long long number(Prop prop) const override;
  bool set_number(Prop prop, long long value) override;

 private:
  QPointer<QTimer> timer_;
};

// A popup menu (a level 0 menu item): its title.
class MenuUnit final : public UnitAccess {
 public:
  MenuUnit(const UnitTemplate& t, QMenu* menu);

 protected:
  bool show_caption(const QString& caption) override;

 private:
  QPointer<QMenu> menu_;
};

// An item of a popup menu: caption, visibility, enabled state.
class MenuItemUnit final : public UnitAccess {
 public:
  MenuItemUnit(const UnitTemplate& t, QAction* action);
  bool flag(Prop prop) const override;
  bool set_flag(Prop prop, bool value) override;

 protected:
  bool show_caption(const QString& caption) override;

 private:
  QPointer<QAction> action_;
};

// The common dialog: its file name, initial folder and filter.
class DialogUnit final : public UnitAccess {
 public:
  explicit DialogUnit(const UnitTemplate& t);
  std::string text(Prop prop) const override;
  bool set_text(Prop prop, std::string_view value) override;

 private:
  std::string file_name_;
  std::string initial_folder_;
  std::string filter_;
};

}  // namespace shell
