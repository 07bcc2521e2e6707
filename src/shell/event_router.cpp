// Qt's events translated into the program's event numbers and dispatched to
// the unit that received them, with coordinates relative to that unit.
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QWheelEvent>
#include <QWindow>

#include "shell/qt_text.h"
#include "shell/runtime_impl.h"

namespace shell {
namespace {

// Folds the held modifiers into the key-state bits handlers receive; Ctrl with Shift gives 1 | 2 =
// 3.
int key_state(Qt::KeyboardModifiers m) {
  int state = 0;
  if (m & Qt::ControlModifier) state |= kCtrlHeld;
  if (m & Qt::ShiftModifier) state |= kShiftHeld;
  if (m & Qt::AltModifier) state |= kAltHeld;
  return state;
}

// Key codes as the program knows them (the Windows virtual-key numbers).
int program_key_code(int key) {
  // Qt's letter and digit codes equal their ASCII values, which are also the program's codes, so
  // they pass through unchanged.
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return key;
  // F1 becomes 0x70 and F12 becomes 0x7B; any key not listed below gives 0.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return kKeyEnter;
    case Qt::Key_Backspace:
      return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return 9;
    case Qt::Key_Shift:
      return 16;
    case Qt::Key_Control:
      return 17;
    case Qt::Key_Alt:
      return 18;
    case Qt::Key_Pause:
      return 19;
    case Qt::Key_CapsLock:
      return 20;
    case Qt::Key_Escape:
      return 27;
    case Qt::Key_Space:
      return 32;
    case Qt::Key_PageUp:
      return 33;
    case Qt::Key_PageDown:
      return 34;
    case Qt::Key_End:
      return 35;
    case Qt::Key_Home:
      return 36;
    case Qt::Key_Left:
      return 37;
    case Qt::Key_Up:
      return 38;
    case Qt::Key_Right:
      return 39;
    case Qt::Key_Down:
      return 40;
    case Qt::Key_Insert:
      return 45;
    case Qt::Key_Delete:
      return 46;
    default:
      return 0;
  }
}

// A typed character as its code-page bytes, lead byte first.
int character_code(const QString& text) {
  if (text.isEmpty()) return 0;
  // Only the first character is encoded. When it starts with a high surrogate, both UTF-16 units
  // are taken so the pair is not split.
  const std::string bytes = gbk_from_qstring(text.left(text.front().isHighSurrogate() ? 2 : 1));
  int code = 0;
  // At most two bytes are folded, lead byte first: bytes L and T give (L << 8) | T, and a one-byte
  // character gives just its byte.
  for (std::size_t i = 0; i < bytes.size() && i < 2; ++i)
    code = (code << 8) | static_cast<unsigned char>(bytes[i]);
  return code;
}

// Drag-anywhere moves the window from its background, picture boxes and labels;
// presses on buttons, lists, edit boxes and bars stay theirs.
bool drags_window(UnitKind kind) {
  return kind == UnitKind::window || kind == UnitKind::picture_box || kind == UnitKind::label ||
         kind == UnitKind::transparent_label;
}

}  // namespace

bool Runtime::Impl::before_event(UnitRef ref, QWidget*, QEvent* e) {
  // Only a close is handled here; the result is true only when the close was refused.
  if (e->type() != QEvent::Close) return false;
  WindowState* w = window(ref.window);
  if (!w || !is_window_unit(ref)) return false;
  const HandlerResult answer = raise(ref, kWindowMayClose, {});
  // A handler returning false vetoes the close; returning no value or true lets it go ahead.
  if (answer.has_value() && !*answer) {
    e->ignore();
    return true;
  }
  // Closing is destroying: Qt hides the window now, the runtime drops it from
  // the message loop.
  e->accept();
  destroy_later(ref.window);
  return false;
}

void Runtime::Impl::after_event(UnitRef ref, QWidget* unit, QWidget* source, QEvent* e) {
  WindowState* w = window(ref.window);
  // While a window's events are off, nothing is raised for any of its units.
  if (!w || !w->events_on) return;
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(e);
      // The unit under the mouse takes the event; its parents never see it.
      e->accept();
      // When hand_drag_event takes the event, no unit event is raised for it.
      if (hand_drag_event(*w, e)) break;
      const QPoint local = me->position().toPoint();
      // An event that arrives on a child of the unit is mapped into the unit's own coordinates.
      const QPoint p = source == unit ? local : source->mapTo(unit, local);
      const bool left = me->button() == Qt::LeftButton;
      const bool right = me->button() == Qt::RightButton;
      std::optional<CommonEvent> event;
      // Middle and other buttons raise nothing, and a right double-click raises kRightDown again.
      if (e->type() == QEvent::MouseButtonPress)
        event = left ? kLeftDown : right ? kRightDown : std::optional<CommonEvent>();
      else if (e->type() == QEvent::MouseButtonRelease)
        event = left ? kLeftUp : right ? kRightUp : std::optional<CommonEvent>();
      else if (e->type() == QEvent::MouseButtonDblClick)
        event = left ? kDoubleClick : right ? kRightDown : std::optional<CommonEvent>();
      else
        event = kMouseMove;
      if (event) raise(ref, *event, {p.x(), p.y(), key_state(me->modifiers())});
      if (e->type() == QEvent::MouseButtonPress && left) {
        // The handler may have destroyed the window, so the window is looked up again before a
        // drag starts.
        WindowState* still = window(ref.window);
        const UnitState* u = this->unit(ref);
        const UnitKind kind = u ? u->tmpl->kind : UnitKind::window;
        if (still && still->drag_anywhere && !still->destroying && drags_window(kind) &&
            still->widget && still->widget->isVisible())
          start_window_drag(*still, me->globalPosition().toPoint());
      }
      break;
    }
    case QEvent::KeyPress: {
      // Only keys that the unit itself receives while it has focus count; keys arriving from its
      // children are ignored here.
      if (source != unit || !unit->hasFocus()) break;
      auto* ke = static_cast<QKeyEvent*>(e);
      raise(ref, kKeyDown, {program_key_code(ke->key()), key_state(ke->modifiers())});
      const QString text = ke->text();
      // kCharTyped follows kKeyDown only for a printable character, and only if the window still
      // exists after the kKeyDown handler ran.
      if (!text.isEmpty() && text.front().isPrint() && window(ref.window))
        raise(ref, kCharTyped, {character_code(text)});
      break;
    }
    case QEvent::KeyRelease: {
      auto* ke = static_cast<QKeyEvent*>(e);
      // Auto-repeat releases are skipped, so one kKeyUp is raised per physical release while
      // kKeyDown may repeat.
      if (source != unit || !unit->hasFocus() || ke->isAutoRepeat()) break;
      raise(ref, kKeyUp, {program_key_code(ke->key()), key_state(ke->modifiers())});
      break;
    }
    case QEvent::FocusIn:
      if (source == unit) raise(ref, kFocusIn, {});
      break;
    case QEvent::FocusOut:
      if (source == unit) raise(ref, kFocusOut, {});
      break;
    case QEvent::Wheel: {
      auto* we = static_cast<QWheelEvent*>(e);
      e->accept();
      // angleDelta is in eighths of a degree and one notch is 120: -240 gives -2, and any delta
      // smaller than 120 gives 0.
      raise(ref, kWheel, {we->angleDelta().y() / 120, key_state(we->modifiers())});
      break;
    }
    case QEvent::Move: {
      // Moves the window system makes (the user dragging it); the runtime
      // raises the event itself for the moves it makes.
      auto* me = static_cast<QMoveEvent*>(e);
      // Only the window unit reports a move, and only when its position actually changed.
      if (is_window_unit(ref) && e->spontaneous() && me->pos() != me->oldPos())
        raise(ref, kWindowMoved, {});
      break;
    }
    case QEvent::Resize: {
      auto* re = static_cast<QResizeEvent*>(e);
      // As with moves, only spontaneous resizes that change the size raise kWindowResized.
      if (is_window_unit(ref) && e->spontaneous() && re->size() != re->oldSize())
        raise(ref, kWindowResized, {});
      break;
    }
    default:
      break;
  }
}

void Runtime::Impl::unit_event(UnitRef ref, EventId event, const EventArgs& args) {
  WindowState* w = window(ref.window);
  // Events the program raises for a unit obey the same events_on switch as those coming from Qt.
  if (w && w->events_on) raise(ref, event, args);
}

}  // namespace shell
