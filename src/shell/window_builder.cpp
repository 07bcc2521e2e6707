// The one builder: turns a window template into a Qt window with its units, in
// the order the program relies on (units, parents, hidden pages, visibility,
// created → moved → resized, then shown).
#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

#include "shell/artwork.h"
#include "shell/icon_pixmap.h"
#include "shell/list_view_model.h"
#include "shell/picture_controls.h"
#include "shell/qt_text.h"
#include "shell/runtime_impl.h"
#include "shell/slim_bar.h"
#include "shell/tab_control.h"
#include "shell/text_label.h"
#include "shell/unit_kinds.h"

namespace shell {
namespace {

// One look for every control of a window; custom-drawn controls paint
// themselves and ignore it.
QString window_style_sheet() {
  // Set on the window itself, so the rules reach every child control that Qt styles.
  return QStringLiteral(R"(
QTreeView, QListWidget {
  border: none; background: #FFFFFF; alternate-background-color: #FAFAFE;
  color: #2D3047; outline: 0; selection-background-color: #E7E6FF; selection-color: #3730A3;
}
QTreeView::item { height: 30px; border: none; padding-left: 4px; }
QListWidget::item { height: 30px; border: none; padding-left: 8px; }
QTreeView::item:hover, QListWidget::item:hover { background: #F3F3FF; }
QTreeView::item:selected, QListWidget::item:selected { background: #E7E6FF; color: #3730A3; }
QHeaderView { background: #FFFFFF; border: none; }
QHeaderView::section {
  background: #FFFFFF; color: #8A8FA8; border: none; border-bottom: 1px solid #ECEDF5;
  padding: 5px 4px; font-size: 12px;
}
QScrollBar:vertical { width: 8px; background: transparent; margin: 2px 0; }
QScrollBar::handle:vertical { background: #D5D7E5; border-radius: 4px; min-height: 32px; }
QScrollBar::handle:vertical:hover { background: #B9BCD3; }
QScrollBar:horizontal { height: 8px; background: transparent; margin: 0 2px; }
QScrollBar::handle:horizontal { background: #D5D7E5; border-radius: 4px; min-width: 32px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QLineEdit {
  border: 1px solid rgba(255, 255, 255, 0.6); border-radius: 13px; padding: 0 12px;
  selection-background-color: #C7C8FA;
}
QTabBar::tab {
  background: transparent; color: #6B7085; border: none; border-bottom: 2px solid transparent;
  padding: 3px 14px; margin: 0 2px;
}
QTabBar::tab:hover { color: #2D3047; }
QTabBar::tab:selected { color: #4F46E5; border-bottom: 2px solid #6366F1; font-weight: 700; }
QMenu {
  background: #FFFFFF; border: 1px solid #E4E6F0; border-radius: 8px; padding: 6px 0;
  font-family: "Noto Sans CJK SC"; font-size: 13px; color: #2D3047;
}
QMenu::item { padding: 6px 28px 6px 20px; }
QMenu::item:selected { background: #EEEDFF; color: #3730A3; }
QMenu::separator { height: 1px; background: #ECEDF5; margin: 5px 10px; }
)");
}

// Any alignment other than center or right maps to left.
Qt::Alignment column_align(Align a) {
  if (a == Align::center) return Qt::AlignHCenter;
  if (a == Align::right) return Qt::AlignRight;
  return Qt::AlignLeft;
}

QString hex_id(std::uint32_t id) {
  // The id is written as eight upper-case hex digits, zero padded: 255 becomes "000000FF".
  return QStringLiteral("%1").arg(id, 8, 16, QLatin1Char('0')).toUpper();
}

bool has_binding(const UnitTemplate& t, EventId event) {
  // True when the template binds a handler to that event.
  return bound_handler(t.events, event).has_value();
}

QTreeView* make_list_view(QWidget* parent, const UnitTemplate& t) {
  auto* view = new RoutedView<QTreeView>(parent);
  view->set_empty_hint(qstring_from_u8(t.empty_hint));
  QStringList captions;
  std::vector<Qt::Alignment> aligns;
  // Captions and alignments are gathered in template order, so column i of the model matches the
  // template's column i.
  for (const Column& c : t.columns) {
    captions << qstring_from_u8(c.caption);
    aligns.push_back(column_align(c.align));
  }
  view->setModel(new ListViewModel(view, captions, aligns));
  // No root decoration or expanding: the tree view is used as a flat list.
  view->setRootIsDecorated(false);
  view->setItemsExpandable(false);
  view->setUniformRowHeights(true);
  view->setAllColumnsShowFocus(true);
  view->setAlternatingRowColors(true);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setTextElideMode(Qt::ElideRight);
  // The columns fill the list; a last few pixels past its edge need no bar.
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Mouse tracking on the viewport delivers moves without a button held, which the hover rules of
  // the style sheet rely on.
  view->viewport()->setMouseTracking(true);
  QHeaderView* header = view->header();
  // The last column is not stretched, so every column keeps the width the template gives it; a
  // minimum size of 0 lets a width of 0 close a column completely.
  header->setStretchLastSection(false);
  header->setMinimumSectionSize(0);
  header->setSectionsMovable(false);
  header->setHighlightSections(false);
  for (int i = 0; i < static_cast<int>(t.columns.size()); ++i) {
    const int width = t.columns[static_cast<std::size_t>(i)].width;
    header->resizeSection(i, width);
    // Hidden columns hold the track's id and picture URL; keep them shut.
    if (width == 0) header->setSectionResizeMode(i, QHeaderView::Fixed);
  }
  return view;
}

}  // namespace

QString unit_object_name(UnitId id) {
  return QStringLiteral("unit_") + hex_id(id);
}
QString window_object_name(WindowId id) {
  return QStringLiteral("window_") + hex_id(id);
}

void Runtime::Impl::create_unit(WindowState& w, const UnitTemplate& t) {
  // operator[] makes the entry when it is missing; a second template with the same id reuses and
  // overwrites it.
  UnitState& u = w.units[t.id];
  u.tmpl = &t;
  u.ref = {w.id, t.id};
  QWidget* win = w.widget;
  const UnitRef ref = u.ref;
  const QFont font = font_of(t.font);
  QWidget* widget = nullptr;
  RoutedLink* link = nullptr;

  // Each control is created as a child of the window; the second pass of build_window moves it
  // under its real parent.
  switch (t.kind) {
    case UnitKind::window:
      break;
    case UnitKind::edit_box: {
      auto* edit = new Routed<QLineEdit>(win);
      edit->setFont(font);
      // The caption is set before textChanged is connected, so the initial text raises no changed
      // event.
      edit->setText(qstring_from_u8(t.caption));
      QPalette pal = edit->palette();
      if (t.text_color) pal.setColor(QPalette::Text, color_from_rgb(*t.text_color));
      if (t.back_color) pal.setColor(QPalette::Base, color_from_rgb(*t.back_color));
      edit->setPalette(pal);
      QObject::connect(edit, &QLineEdit::textChanged, edit,
                       [this, ref] { unit_event(ref, kEditChanged, {}); });
      u.access = std::make_unique<EditUnit>(t, edit);
      widget = edit;
      link = edit;
      break;
    }
    case UnitKind::picture_box: {
      auto* box = new PictureBox(win, t.picture, t.placeholder);
      // Only a box with a left-button handler is made clickable.
      box->set_clickable(has_binding(t, kLeftDown) || has_binding(t, kLeftUp));
      u.access = std::make_unique<PictureBoxUnit>(t, box);
      widget = box;
      link = box;
      break;
    }
    case UnitKind::label:
    case UnitKind::transparent_label: {
      auto* label = new TextLabel(win);
      label->setFont(font);
      label->set_text(qstring_from_u8(t.caption));
      if (t.text_color) label->set_text_color(color_from_rgb(*t.text_color));
      if (t.back_color) label->set_back_color(color_from_rgb(*t.back_color));
      if (t.outline_color) label->set_outline_color(color_from_rgb(*t.outline_color));
      label->set_align(t.align);
      label->set_style(t.text_style);
      u.access = std::make_unique<LabelUnit>(t, label);
      widget = label;
      link = label;
      break;
    }
    case UnitKind::push_button: {
      auto* button = new Routed<QPushButton>(qstring_from_u8(t.caption), win);
      button->setFont(font);
      button->setFocusPolicy(Qt::NoFocus);
      QObject::connect(button, &QPushButton::clicked, button,
                       [this, ref] { unit_event(ref, kButtonClicked, {}); });
      u.access = std::make_unique<PushButtonUnit>(t, button);
      widget = button;
      link = button;
      break;
    }
    case UnitKind::list_box: {
      auto* list = new RoutedView<QListWidget>(win);
      list->set_empty_hint(qstring_from_u8(t.empty_hint));
      list->setFont(font);
      list->setUniformItemSizes(true);
      list->setSelectionMode(QAbstractItemView::SingleSelection);
      list->setEditTriggers(QAbstractItemView::NoEditTriggers);
      list->setTextElideMode(Qt::ElideRight);
      list->viewport()->setMouseTracking(true);
      QObject::connect(list, &QListWidget::itemDoubleClicked, list,
                       [this, ref] { unit_event(ref, kListItemDoubleClicked, {}); });
      u.access = std::make_unique<ItemViewUnit>(t, list);
      widget = list;
      link = list;
      break;
    }
    case UnitKind::tab_control:
    case UnitKind::page_control: {
      QStringList pages;
      for (auto p : t.pages) pages << qstring_from_u8(p);
      const bool page_control = t.kind == UnitKind::page_control;
      auto* tabs = new TabControl(win, pages, page_control ? 24 : 30, page_control);
      tabs->setFont(font);
      u.access = std::make_unique<TabsUnit>(t, tabs);
      widget = tabs;
      link = tabs;
      break;
    }
    case UnitKind::timer: {
      // The timer is created stopped and owned by the window; writing the interval property starts
      // it.
      u.timer = new QTimer(win);
      QObject::connect(u.timer, &QTimer::timeout, u.timer,
                       [this, ref] { unit_event(ref, kTimerTick, {}); });
      u.access = std::make_unique<TimerUnit>(t, u.timer);
      break;
    }
    case UnitKind::picture_button: {
      auto* button = new PictureButton(win, t.picture, t.picture_pressed, t.two_state);
      QObject::connect(button, &QAbstractButton::clicked, button,
                       [this, ref] { unit_event(ref, kButtonClicked, {}); });
      u.access = std::make_unique<ButtonUnit>(t, button);
      widget = button;
      link = button;
      break;
    }
    case UnitKind::list_view: {
      QTreeView* view = make_list_view(win, t);
      view->setFont(font);
      // Reaching the end by wheel, keys or the bar: a list may load more.
      QScrollBar* bar = view->verticalScrollBar();
      QObject::connect(bar, &QScrollBar::valueChanged, view, [this, ref, bar](int value) {
        // Requiring value > 0 skips a list whose content fits, where maximum and value are both 0;
        // the event fires again each time the bar returns to its maximum.
        if (value > 0 && value == bar->maximum()) unit_event(ref, kListScrolledToEnd, {});
      });
      u.access = std::make_unique<ItemViewUnit>(t, view);
      widget = view;
      // make_list_view returns the view as a QTreeView, so the link is found by dynamic_cast; a
      // null result only skips the attach below.
      link = dynamic_cast<RoutedLink*>(view);
      break;
    }
    case UnitKind::slim_bar: {
      auto* bar = new SlimBar(win, t.skin, t.minimum, t.maximum, t.position);
      u.access = std::make_unique<SlimBarUnit>(t, bar);
      widget = bar;
      link = bar;
      break;
    }
    case UnitKind::menu_item: {
      // A level 0 item becomes a popup menu that holds the items after it; it has no widget, so
      // the placement steps below skip it.
      if (t.menu_level == 0) {
        u.menu = new QMenu(win);
        u.menu->setTitle(qstring_from_u8(t.caption));
        u.access = std::make_unique<MenuUnit>(t, u.menu);
        break;
      }
      // An item belongs to the popup menu last declared before it.
      QMenu* menu = nullptr;
      // This relies on units being created in template order, so the menu is already built: for
      // menus A and B with items after each, an item after B goes into B.
      for (const UnitTemplate& other : w.tmpl->units) {
        if (&other == &t) break;
        if (other.kind == UnitKind::menu_item && other.menu_level == 0)
          menu = w.units[other.id].menu;
      }
      // An item with no popup before it gets no action, and the plain base access below.
      if (!menu) break;
      if (t.separator) {
        u.action = menu->addSeparator();
      } else {
        QString caption = qstring_from_u8(t.caption);
        // Doubled so "&" shows as itself, as menu_caption does on later changes.
        caption.replace(QLatin1Char('&'), QLatin1String("&&"));
        u.action = menu->addAction(caption);
      }
      // The unit id is stored in the action's data.
      u.action->setData(QVariant::fromValue<uint>(t.id));
      // Separators take the visible and disabled flags as well.
      u.action->setVisible(t.flags & kUnitVisible);
      u.action->setEnabled(!(t.flags & kUnitDisabled));
      u.access = std::make_unique<MenuItemUnit>(t, u.action);
      break;
    }
    case UnitKind::media_player:
      create_component(u);
      break;
    case UnitKind::common_dialog:
      u.access = std::make_unique<DialogUnit>(t);
      break;
  }
  // Any case that made no access object, the window among them, gets the base one, so u.access is
  // never null after this line.
  if (!u.access) u.access = std::make_unique<UnitAccess>(t);

  // Units without a widget (window, timer, menus, dialog) need no placement.
  if (!widget) return;
  u.widget = widget;
  widget->setObjectName(unit_object_name(t.id));
  widget->setAccessibleName(qstring_from_u8(t.design_name));
  widget->setMouseTracking(true);
  // Hidden until the visibility pass of build_window applies the template's flag.
  widget->hide();
  // Without the tab stop flag a control keeps its kind's focus policy, e.g. NoFocus for push
  // buttons.
  if (t.flags & kUnitTabStop) widget->setFocusPolicy(Qt::StrongFocus);
  if (t.flags & kUnitDisabled) widget->setEnabled(false);
  // The link is attached last, after the widget is fully set up.
  if (link) link->attach(this, ref);
}

bool Runtime::Impl::build_window(const WindowTemplate& t, WindowId owner) {
  // An owner id that names no window leaves the new window unowned, with owner 0.
  WindowState* owner_state = window(owner);
  auto state = std::make_unique<WindowState>();
  WindowState& w = *state;
  w.tmpl = &t;
  w.id = t.id;
  w.owner = owner_state ? owner : 0;
  w.caption = gbk_from_qstring(qstring_from_u8(t.caption));
  w.icon_png = t.icon == Artwork::none ? std::string() : app_icon_png();

  Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
  // Tool windows stay on top, and further down they are shown without taking activation.
  if (t.tool_window) flags |= Qt::Tool | Qt::WindowStaysOnTopHint;
  // An owned window goes with its owner and stays above it.
  auto* win = new Routed<QWidget>(owner_state ? owner_state->widget.data() : nullptr, flags);
  win->setObjectName(window_object_name(t.id));
  win->setWindowTitle(qstring_from_u8(t.caption));
  if (!w.icon_png.empty()) win->setWindowIcon(QIcon(icon_pixmap(w.icon_png)));
  QPalette pal = win->palette();
  pal.setColor(QPalette::Window, color_from_rgb(t.back_color));
  win->setPalette(pal);
  win->setAutoFillBackground(true);
  win->setStyleSheet(window_style_sheet());
  win->setMouseTracking(true);
  if (t.tool_window) win->setAttribute(Qt::WA_ShowWithoutActivating);
  // Sized first because the centring below uses the template's width and height.
  win->resize(t.rect.width, t.rect.height);
  // The stored position gives way to the centre of the screen.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // For an available area of 1920 by 1040 at (0, 0) and a 400 by 300 window, the window moves to
    // (760, 370).
    win->move(area.x() + (area.width() - t.rect.width) / 2,
              area.y() + (area.height() - t.rect.height) / 2);
  } else {
    win->move(t.rect.left, t.rect.top);
  }
  w.widget = win;
  // The window is attached as the unit given by the template's unit id.
  win->attach(this, {t.id, t.unit});
  // Stored before any unit is made; the moved unique_ptr keeps the same WindowState, so the
  // reference w stays valid.
  windows[t.id] = std::move(state);

  // 1. Units, in template order.
  for (const UnitTemplate& u : t.units) create_unit(w, u);

  // 2. Parents, rectangles and stacking (the first unit of a parent lies on top).
  for (const UnitTemplate& ut : t.units) {
    // Every template unit already has an entry from create_unit, so operator[] adds nothing here.
    UnitState& u = w.units[ut.id];
    if (!u.widget) continue;
    // Parent 0 leaves the unit on the window; so does a parent that is unknown or has no widget.
    if (ut.parent != 0) {
      auto parent = w.units.find(ut.parent);
      if (parent != w.units.end() && parent->second.widget) {
        u.widget->setParent(parent->second.widget);
        // Children of a tab or page control are also placed on the page the template names.
        if (auto* tabs = dynamic_cast<TabControl*>(parent->second.widget.data()))
          tabs->add_to_page(ut.page, u.widget);
      }
    }
    u.widget->setGeometry(ut.rect.left, ut.rect.top, ut.rect.width, ut.rect.height);
    // lower() puts this unit beneath every sibling placed so far, so for A declared before B, B
    // ends up below A.
    u.widget->lower();
  }

  // 3. Visibility by flag; then every page but the first is hidden.
  for (const UnitTemplate& ut : t.units) {
    UnitState& u = w.units[ut.id];
    // Inside a window not yet shown this only marks the unit; it appears when the window is shown.
    if (u.widget) u.widget->setVisible(ut.flags & kUnitVisible);
  }
  // This runs after the flag pass, which would otherwise show the other pages' units again.
  for (auto& [id, u] : w.units)
    if (auto* tabs = dynamic_cast<TabControl*>(u.widget.data())) tabs->show_page(0);

  // The keyboard focus starts on the first unit that takes part in the tab order.
  for (const UnitTemplate& ut : t.units) {
    UnitState& u = w.units[ut.id];
    // isVisibleTo(win) skips units whose own flag or whose parent page keeps them hidden.
    if ((ut.flags & kUnitTabStop) && u.widget && u.widget->isVisibleTo(win)) {
      u.widget->setFocus(Qt::OtherFocusReason);
      break;
    }
  }

  // 4. Created, moved, resized: each only while the window still exists.
  w.events_on = true;
  // This is set only after every unit is built, placed and given its visibility.
  const UnitRef self{t.id, t.unit};
  // A handler may close the window, so its existence is checked again before each following step.
  raise(self, kWindowCreated, {});
  if (window(t.id)) raise(self, kWindowMoved, {});
  if (window(t.id)) raise(self, kWindowResized, {});
  // 5. Shown only now: a window is invisible while its created handler runs.
  if (WindowState* still = window(t.id)) show_window(*still);
  return true;
}

void Runtime::Impl::show_window(WindowState& w) {
  if (!w.widget) return;
  // A minimized window is restored rather than just shown.
  if (w.widget->isMinimized())
    w.widget->showNormal();
  else
    w.widget->show();
  // Tool windows are neither raised nor activated, in keeping with WA_ShowWithoutActivating set
  // when they were built.
  if (!w.tmpl->tool_window) {
    w.widget->raise();
    w.widget->activateWindow();
  }
  // The native window exists only now: give it the colour-key shape.
  if (w.color_key) apply_color_key(w);
}

}  // namespace shell
