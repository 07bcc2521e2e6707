// Each kind of unit answers the properties it shows or holds itself.
#include "shell/unit_kinds.h"

#include "shell/qt_text.h"

namespace shell {
namespace {

// The size is passed explicitly, so embedded zero bytes in picture data are kept rather than
// ending the copy.
QByteArray as_bytes(const std::string& s) {
  return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// Returns the first selected row, or -1 when there is no view, no selection model or no selection;
// the builder's list views allow a single selection only.
int selected_row(QAbstractItemView* view) {
  if (!view || !view->selectionModel()) return -1;
  const QModelIndexList rows = view->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void select_row(QAbstractItemView* view, int row) {
  if (!view || !view->model()) return;
  // A negative row clears both the selection and the current index; in a three-row list, -1 clears
  // it, and row 5 is ignored below, leaving the old selection in place.
  if (row < 0) {
    view->clearSelection();
    view->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    return;
  }
  if (row >= view->model()->rowCount()) return;
  const QModelIndex at = view->model()->index(row, 0);
  // Column 0 with the Rows flag selects the whole row, and scrollTo brings it into view.
  view->selectionModel()->setCurrentIndex(
      at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  view->scrollTo(at);
}

void set_palette_color(QWidget* widget, QPalette::ColorRole role, long long rgb) {
  // palette() returns a copy, so the changed palette has to be set back on the widget.
  QPalette pal = widget->palette();
  pal.setColor(role, color_from_rgb(rgb));
  widget->setPalette(pal);
}

// Menu captions show "&" as it is, not as a shortcut mark.
QString menu_caption(QString caption) {
  // "Rock & Roll" becomes "Rock && Roll", which the menu shows as "Rock & Roll" with no underlined
  // shortcut.
  caption.replace(QLatin1Char('&'), QLatin1String("&&"));
  return caption;
}

}  // namespace

// ---------------------------------------------------------------- labels

LabelUnit::LabelUnit(const UnitTemplate& t, TextLabel* label)
    : WidgetUnit(t, label), label_(label) {}

// Returns true because new label text changes what is painted, so a colour-keyed window is shaped
// again.
bool LabelUnit::show_caption(const QString& caption) {
  if (!label_) return false;
  label_->set_text(caption);
  return true;
}

// Passes on whatever the label's own setter reports about a visible change.
bool LabelUnit::show_text_color(long long rgb) {
  return label_ && label_->set_text_color(color_from_rgb(rgb));
}

bool LabelUnit::show_back_color(long long rgb) {
  return label_ && label_->set_back_color(color_from_rgb(rgb));
}

// ---------------------------------------------------------------- edit box

EditUnit::EditUnit(const UnitTemplate& t, QLineEdit* edit) : WidgetUnit(t, edit), edit_(edit) {}

std::string EditUnit::text(Prop prop) const {
  // The caption is read live from the box and converted to GBK, so text the user typed is seen;
  // the base's stored caption is not consulted.
  if (prop == Prop::caption && edit_) return gbk_from_qstring(edit_->text());
  return WidgetUnit::text(prop);
}

bool EditUnit::set_text(Prop prop, std::string_view value) {
  if (prop != Prop::caption || !edit_) return WidgetUnit::set_text(prop, value);
  // The text goes straight into the box and the base's stored caption is left untouched; an edit
  // box never asks for reshaping.
  edit_->setText(qstring_from_gbk(value));  // raises content changed on a change
  return false;
}

bool EditUnit::show_text_color(long long rgb) {
  // Text and Base are the palette roles a line edit uses for its text and its field.
  if (edit_) set_palette_color(edit_, QPalette::Text, rgb);
  return false;
}

bool EditUnit::show_back_color(long long rgb) {
  if (edit_) set_palette_color(edit_, QPalette::Base, rgb);
  return false;
}

// ---------------------------------------------------------------- buttons

ButtonUnit::ButtonUnit(const UnitTemplate& t, QAbstractButton* button)
    : WidgetUnit(t, button), button_(button) {}

bool ButtonUnit::flag(Prop prop) const {
  // A button that is not checkable always reads as not pressed.
  if (prop == Prop::pressed) return button_ && button_->isCheckable() && button_->isChecked();
  return WidgetUnit::flag(prop);
}

bool ButtonUnit::set_flag(Prop prop, bool value) {
  if (prop != Prop::pressed) return WidgetUnit::set_flag(prop, value);
  // Writes to a non-checkable button are ignored; setChecked does not emit clicked, so no click
  // event is raised.
  if (button_ && button_->isCheckable()) button_->setChecked(value);
  return false;
}

// The caption is shown as the button's text.
bool PushButtonUnit::show_caption(const QString& caption) {
  if (button_) button_->setText(caption);
  return false;
}

// ---------------------------------------------------------------- picture box

PictureBoxUnit::PictureBoxUnit(const UnitTemplate& t, PictureBox* box)
    : WidgetUnit(t, box), box_(box) {}

std::string PictureBoxUnit::bytes(Prop prop) const {
  // Returns the bytes last loaded successfully, not what the box paints.
  return prop == Prop::picture ? picture_ : WidgetUnit::bytes(prop);
}

void PictureBoxUnit::set_bytes(Prop prop, const std::string& value) {
  if (prop != Prop::picture || !box_) return;
  // If the box rejects the data, the stored bytes become "", so reading back never returns data
  // that is not shown; with no box the write is ignored and the old bytes stay.
  picture_ = box_->set_picture(as_bytes(value)) ? value : std::string();
}

// ---------------------------------------------------------------- slim bar

SlimBarUnit::SlimBarUnit(const UnitTemplate& t, SlimBar* bar) : WidgetUnit(t, bar), bar_(bar) {}

long long SlimBarUnit::number(Prop prop) const {
  // Without a bar every property, position included, falls back to the base's values.
  if (!bar_) return WidgetUnit::number(prop);
  if (prop == Prop::position) return bar_->position();
  if (prop == Prop::minimum) return bar_->minimum();
  if (prop == Prop::maximum) return bar_->maximum();
  return WidgetUnit::number(prop);
}

bool SlimBarUnit::set_number(Prop prop, long long value) {
  if (!bar_) return WidgetUnit::set_number(prop, value);
  if (prop == Prop::position)
    bar_->set_position(value);
  else if (prop == Prop::minimum)
    bar_->set_minimum(value);
  else if (prop == Prop::maximum)
    bar_->set_maximum(value);
  else
    return WidgetUnit::set_number(prop, value);
  // Position, minimum and maximum changes never ask for reshaping.
  return false;
}

// ---------------------------------------------------------------- tab and page controls

TabsUnit::TabsUnit(const UnitTemplate& t, TabControl* tabs) : WidgetUnit(t, tabs), tabs_(tabs) {}

long long TabsUnit::number(Prop prop) const {
  // The current page is read from the control each time rather than stored.
  if (prop == Prop::current_index && tabs_) return tabs_->current();
  return WidgetUnit::number(prop);
}

bool TabsUnit::set_number(Prop prop, long long value) {
  if (prop != Prop::current_index) return WidgetUnit::set_number(prop, value);
  // The value is clamped to int range before it reaches the control.
  if (tabs_) tabs_->set_current(clamp_int(value));
  return false;
}

// ---------------------------------------------------------------- list box and list view

ItemViewUnit::ItemViewUnit(const UnitTemplate& t, QAbstractItemView* view)
    : WidgetUnit(t, view), view_(view) {}

long long ItemViewUnit::number(Prop prop) const {
  // The selected row is read from the view's selection model, so a click by the user is reflected.
  if (prop == Prop::current_index && view_) return selected_row(view_);
  return WidgetUnit::number(prop);
}

bool ItemViewUnit::set_number(Prop prop, long long value) {
  if (prop != Prop::current_index) return WidgetUnit::set_number(prop, value);
  // Clamped first, so a huge value becomes one billion and is ignored by select_row as past the
  // end.
  select_row(view_, clamp_int(value));
  return false;
}

// ---------------------------------------------------------------- timer

TimerUnit::TimerUnit(const UnitTemplate& t, QTimer* timer) : UnitAccess(t), timer_(timer) {}

long long TimerUnit::number(Prop prop) const {
  if (prop != Prop::interval) return UnitAccess::number(prop);
  // A stopped timer reads 0 even though QTimer keeps its old interval, so 0 always means off.
  return timer_ && timer_->isActive() ? timer_->interval() : 0;
}

bool TimerUnit::set_number(Prop prop, long long value) {
  if (prop != Prop::interval) return UnitAccess::set_number(prop, value);
  if (!timer_) return false;
  // Zero or a negative value stops the timer; a positive one restarts it with that interval, so
  // writing 500 makes it tick every 500 ms from now.
  if (value <= 0)
    timer_->stop();
  else
    timer_->start(clamp_int(value));
  return false;
}

// ---------------------------------------------------------------- menus

MenuUnit::MenuUnit(const UnitTemplate& t, QMenu* menu) : UnitAccess(t), menu_(menu) {}

bool MenuUnit::show_caption(const QString& caption) {
  // Unlike item captions, the title is set without doubling "&".
  if (menu_) menu_->setTitle(caption);
  return false;
}

MenuItemUnit::MenuItemUnit(const UnitTemplate& t, QAction* action)
    : UnitAccess(t), action_(action) {}

bool MenuItemUnit::flag(Prop prop) const {
  // Reads the action's own visible flag, which setVisible sets directly.
  if (prop == Prop::visible) return action_ && action_->isVisible();
  if (prop == Prop::disabled) return action_ && !action_->isEnabled();
  return UnitAccess::flag(prop);
}

bool MenuItemUnit::set_flag(Prop prop, bool value) {
  // With no action every write is ignored; neither flag asks for reshaping.
  if (!action_) return false;
  if (prop == Prop::visible) action_->setVisible(value);
  if (prop == Prop::disabled) action_->setEnabled(!value);
  return false;
}

bool MenuItemUnit::show_caption(const QString& caption) {
  // The caption passes through menu_caption, as the builder does when it creates the item.
  if (action_) action_->setText(menu_caption(caption));
  return false;
}

// ---------------------------------------------------------------- common dialog

DialogUnit::DialogUnit(const UnitTemplate& t)
    : UnitAccess(t), filter_(gbk_from_qstring(qstring_from_u8(t.filter))) {}

std::string DialogUnit::text(Prop prop) const {
  // These three strings are only stored and never shown; the filter starts from the template's
  // converted to GBK, and the file name and initial folder start empty.
  if (prop == Prop::file_name) return file_name_;
  if (prop == Prop::initial_folder) return initial_folder_;
  if (prop == Prop::filter) return filter_;
  return UnitAccess::text(prop);
}

bool DialogUnit::set_text(Prop prop, std::string_view value) {
  // Values are kept as given, in GBK like other texts.
  if (prop == Prop::file_name)
    file_name_ = std::string(value);
  else if (prop == Prop::initial_folder)
    initial_folder_ = std::string(value);
  else if (prop == Prop::filter)
    filter_ = std::string(value);
  else
    return UnitAccess::set_text(prop, value);
  // Dialog texts never change what the window shows.
  return false;
}

}  // namespace shell
