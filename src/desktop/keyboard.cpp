#include "desktop/keyboard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <vector>

#include "catalogue/charts.h"
#include "catalogue/online_play.h"
#include "desktop/controls.h"
#include "desktop/focus_frame.h"
#include "desktop/main_window.h"
#include "desktop/preferences.h"
#include "player/local_list.h"
#include "program/lyric_controls.h"
#include "program/texts.h"
#include "program/units.h"
#include "shell/events.h"

namespace desktop {
namespace {

namespace u = shell::units;
using shell::Prop;
using shell::UnitRef;

constexpr long long kSeekStepSeconds = 5;

bool is_list(UnitRef unit) {
  return unit == u::kLocalList || unit == u::kQueueList || unit == u::kSearchList ||
         unit == u::kChartDouyinList || unit == u::kChartSoaringList;
}

}  // namespace

struct Keyboard::Impl final : QObject {
  Impl(shell::Runtime& u, shell::ProgramState& s) : ui(u), state(s) {}

  shell::Runtime& ui;
  shell::ProgramState& state;
  QPointer<FocusFrame> frame;

  UnitRef focused() const { return {u::kMainWindowId, unit_of(QApplication::focusWidget())}; }

  // The lists on show: the tab control's current page, then the page control's.
  std::vector<UnitRef> tab_cycle() const {
    static constexpr UnitRef kTabLists[] = {u::kSearchList, u::kChartDouyinList,
                                            u::kChartSoaringList};
    static constexpr UnitRef kPageLists[] = {u::kLocalList, u::kQueueList};
    std::vector<UnitRef> cycle = {u::kSearchBox};
    const auto tab = ui.number(u::kTabs, Prop::current_index);
    const auto page = ui.number(u::kPages, Prop::current_index);
    if (tab >= 0 && tab < 3) cycle.push_back(kTabLists[tab]);
    if (page >= 0 && page < 2) cycle.push_back(kPageLists[page]);
    cycle.push_back(u::kSeekBar);
    cycle.push_back(u::kVolumeBar);
    // What the compact width cuts off cannot take the focus.
    QWidget* window = main_window_widget();
    std::vector<UnitRef> reachable;
    for (const UnitRef unit : cycle) {
      QWidget* w = unit_widget(unit);
      if (w && window && w->isVisible() && w->mapTo(window, QPoint(0, 0)).x() < window->width())
        reachable.push_back(unit);
    }
    return reachable;
  }

  void focus(UnitRef unit, Qt::FocusReason reason) {
    if (QWidget* w = unit_widget(unit)) w->setFocus(reason);
  }

  // The right-hand tabs one step on or back, wrapping; a chart that failed
  // is asked again as a click on its tab asks it.
  void step_tabs(int step) {
    constexpr long long kTabCount = u::kRightTabCount;
    const long long now = ui.number(u::kTabs, Prop::current_index);
    const int page = static_cast<int>(((now + step) % kTabCount + kTabCount) % kTabCount);
    ui.set_number(u::kTabs, Prop::current_index, page);
    catalogue::chart_tab_clicked(ui, state, page);
  }

  void tab(bool forward) {
    const std::vector<UnitRef> cycle = tab_cycle();
    if (cycle.empty()) return;
    const UnitRef now = focused();
    std::size_t at = cycle.size();
    for (std::size_t i = 0; i < cycle.size(); ++i)
      if (cycle[i] == now) at = i;
    std::size_t next = 0;
    if (at == cycle.size())
      next = forward ? 0 : cycle.size() - 1;
    else
      next = forward ? (at + 1) % cycle.size() : (at + cycle.size() - 1) % cycle.size();
    focus(cycle[next], forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  }

  // Enter on a list: the row's double-click, whatever that does on this list.
  // The row is the keyboard's: a list that took the focus by Tab has a current
  // row before any is selected.
  void activate(UnitRef list) {
    if (auto* view = qobject_cast<QAbstractItemView*>(unit_widget(list))) {
      const int row = view->currentIndex().isValid() ? view->currentIndex().row() : -1;
      if (row >= 0 && ui.number(list, Prop::current_index) != row)
        ui.set_number(list, Prop::current_index, row);
    }
    if (ui.number(list, Prop::current_index) < 0) return;
    if (list == u::kLocalList)
      ui.raise(list, shell::kListItemDoubleClicked);
    else
      ui.raise(list, shell::kDoubleClick);
  }

  void type_into_search_box(QKeyEvent* e) {
    QWidget* box = unit_widget(u::kSearchBox);
    if (!box) return;
    // The shortcut reason selects the box's text: the first key replaces it.
    box->setFocus(Qt::ShortcutFocusReason);
    QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat());
    QCoreApplication::sendEvent(box, &copy);
  }

  // The box's hint is selected when it gets the focus, so that typing, a
  // paste or an input method replaces it rather than joining it. After the
  // focus event: a click places the cursor once the box has the focus.
  void select_hint(QLineEdit* box) {
    if (!box) return;
    QTimer::singleShot(0, box, [this, box] {
      if (box->hasFocus() && shows_hint()) box->selectAll();
    });
  }

  bool shows_hint() const {
    return ui.text(u::kSearchBox, Prop::caption) == shell::texts::kSearchHint;
  }

  // True when the key was the window's rather than the focused control's.
  bool key(QKeyEvent* e) {
    const UnitRef unit = focused();
    const bool in_search = unit == u::kSearchBox;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool alt = e->modifiers() & Qt::AltModifier;
    // Text typed or pasted into the hint replaces it, however soon after the
    // click it comes (before the hint could be selected).
    const bool types = !e->text().isEmpty() && e->text().front().isPrint() && !ctrl && !alt;
    if (in_search && (types || e->matches(QKeySequence::Paste)) && shows_hint())
      ui.set_text(u::kSearchBox, Prop::caption, "");
    switch (e->key()) {
      case Qt::Key_Escape:
        // In the search box Esc clears what was typed; elsewhere (or once it
        // is empty) it hides the window.
        if (in_search && !ui.text(u::kSearchBox, Prop::caption).empty() && !shows_hint()) {
          ui.set_text(u::kSearchBox, Prop::caption, "");
          return true;
        }
        hide_window(ui);
        return true;
      case Qt::Key_Tab:
        if (ctrl)
          step_tabs(e->modifiers() & Qt::ShiftModifier ? -1 : 1);
        else
          tab(!(e->modifiers() & Qt::ShiftModifier));
        return true;
      case Qt::Key_Backtab:
        if (ctrl)
          step_tabs(-1);
        else
          tab(false);
        return true;
      case Qt::Key_PageDown:
      case Qt::Key_PageUp:
        if (!ctrl) break;
        step_tabs(e->key() == Qt::Key_PageDown ? 1 : -1);
        return true;
      case Qt::Key_1:
      case Qt::Key_2:
        if (!ctrl) break;
        // The left-hand pages: the local list, the play queue.
        ui.set_number(u::kPages, Prop::current_index, e->key() == Qt::Key_1 ? 0 : 1);
        return true;
      case Qt::Key_BracketLeft:
      case Qt::Key_BracketRight: {
        if (!ctrl) break;
        // Ctrl+[ shows the lyric sooner, Ctrl+] later, for the playing track.
        platform::SettingsFile settings = platform::SettingsFile::program_settings();
        shell::shift_lyric_offset(
            state, settings,
            e->key() == Qt::Key_BracketLeft ? shell::kLyricShiftMs : -shell::kLyricShiftMs);
        return true;
      }
      case Qt::Key_F:
        if (!ctrl) break;
        focus(u::kSearchBox, Qt::ShortcutFocusReason);
        return true;
      case Qt::Key_Comma:
        if (!ctrl) break;
        open_preferences(ui, state);
        return true;
      case Qt::Key_R:
        if (!ctrl) break;
        step_repeat(state);
        return true;
      case Qt::Key_S:
        if (!ctrl) break;
        toggle_shuffle(state);
        return true;
      case Qt::Key_Slash:
        if (in_search || ctrl || alt) break;
        focus(u::kSearchBox, Qt::ShortcutFocusReason);
        return true;
      case Qt::Key_Space:
        if (in_search) break;
        play_pause(ui, state);
        return true;
      case Qt::Key_Delete:
        if (unit == u::kQueueList) {
          catalogue::remove_queued_row(ui, state);
          return true;
        }
        if (unit == u::kLocalList) {
          player::remove_local_entry(ui, state);
          return true;
        }
        break;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (!is_list(unit)) break;
        activate(unit);
        return true;
      case Qt::Key_Up:
      case Qt::Key_Down:
        if (!ctrl) break;
        step_volume(ui, e->key() == Qt::Key_Up ? 1 : -1);
        return true;
      case Qt::Key_Left:
      case Qt::Key_Right: {
        const int sign = e->key() == Qt::Key_Right ? 1 : -1;
        if (ctrl && !in_search) {
          sign > 0 ? next(ui, state) : previous(ui, state);
          return true;
        }
        if (ctrl) break;
        if (unit == u::kSeekBar) {
          if (playback(ui, state) != Playback::stopped)
            seek_to(ui, position_ms(ui, state) / 1000 + sign * kSeekStepSeconds);
          return true;
        }
        if (unit == u::kVolumeBar) {
          step_volume(ui, sign);
          return true;
        }
        break;
      }
      default:
        break;
    }
    // Typing that no list takes goes to the search box.
    if (!in_search && !is_list(unit) && !ctrl && !alt && !e->text().isEmpty() &&
        e->text().front().isPrint()) {
      type_into_search_box(e);
      return true;
    }
    return false;
  }

  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::FocusIn &&
        e->type() != QEvent::InputMethod)
      return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    QWidget* window = main_window_widget();
    if (!widget || !window || widget->window() != window) return false;
    if (e->type() == QEvent::InputMethod) {
      // An input method's text replaces the hint as typing does.
      if (widget == unit_widget(u::kSearchBox) &&
          !static_cast<QInputMethodEvent*>(e)->commitString().isEmpty() && shows_hint())
        ui.set_text(u::kSearchBox, Prop::caption, "");
      return false;
    }
    if (e->type() == QEvent::FocusIn) {
      // Marked when the keyboard brought it there; a click or the window's
      // own first focus shows where it is already.
      const auto reason = static_cast<QFocusEvent*>(e)->reason();
      const bool by_keyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                               reason == Qt::ShortcutFocusReason;
      if (frame) frame->follow(by_keyboard && unit_of(widget) != 0 ? widget : nullptr);
      if (widget == unit_widget(u::kSearchBox)) select_hint(qobject_cast<QLineEdit*>(widget));
      return false;
    }
    // Keys travel up from the focused control; act on them once, where they start.
    QWidget* target = QApplication::focusWidget();
    if (widget != (target && target->window() == window ? target : window)) return false;
    return key(static_cast<QKeyEvent*>(e));
  }
};

Keyboard::Keyboard(shell::Runtime& ui, shell::ProgramState& state)
    : impl_(std::make_unique<Impl>(ui, state)) {}

Keyboard::~Keyboard() {
  if (qApp) qApp->removeEventFilter(impl_.get());
  delete impl_->frame.data();
}

void Keyboard::start() {
  QWidget* window = main_window_widget();
  if (!window) return;
  for (const shell::UnitRef bar : {u::kSeekBar, u::kVolumeBar})
    if (QWidget* w = unit_widget(bar)) w->setFocusPolicy(Qt::TabFocus);
  impl_->frame = new FocusFrame(window);
  qApp->installEventFilter(impl_.get());
}

}  // namespace desktop
