// The runtime on the offscreen platform, on the real window templates with
// every handler replaced by a recorder: dispatch of bound and unbound events,
// coordinates relative to the unit, key codes, slim bar rules, timers, pages,
// lists, menus, pictures, and the build order of a window.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QHeaderView>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include "platform/scripted_dialogs.h"
#include "program/handler_ids.h"
#include "program/units.h"
#include "program/windows.h"
#include "qt_test_support.h"
#include "shell/artwork.h"
#include "shell/gbk_text.h"

namespace {

using namespace shell;
using namespace shell::units;
using shell_test::Recorder;
using shell_test::unit_widget;
using shell_test::window_widget;

// Encodes a 24 by 16 image of one colour in the named Qt format, which gives the picture-box test
// real picture bytes without any file on disk.
std::string image_bytes(const char* format) {
  QImage image(24, 16, QImage::Format_RGB32);
  image.fill(qRgb(200, 40, 90));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Each test gets a new Runtime with every program window registered and every handler bound to the
// recorder; the main window is loaded, exposed and active before the test runs.
class RuntimeTest : public testing::Test {
 protected:
  void SetUp() override {
    shell_test::ensure_application();
    // dialogs_ is declared before ui_, so it is built before the runtime that is handed it.
    ui_ = std::make_unique<Runtime>(dialogs_);
    add_program_windows(*ui_);
    // Handlers are bound before the window loads, because loading raises the window's own events;
    // the recorder is cleared at the end so that these events are not counted.
    rec_.bind_all(*ui_);
    ASSERT_TRUE(ui_->load_window(kMainWindowId));
    QWidget* win = window_widget(kMainWindowId);
    ASSERT_NE(win, nullptr);
    // The focus and key tests need the main window to be the active one.
    win->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win));
    ASSERT_TRUE(QTest::qWaitForWindowActive(win));
    rec_.clear();
  }
  // Resetting the runtime here destroys its windows before the next test builds new ones.
  void TearDown() override { ui_.reset(); }

  Runtime& ui() { return *ui_; }

  platform::ScriptedDialogs dialogs_;
  std::unique_ptr<Runtime> ui_;
  Recorder rec_;
};

TEST_F(RuntimeTest, BoundEventRunsItsHandlerWithTheArgumentsUnboundEventDoesNothing) {
  // A handler that answers nothing gives raise no value, and the three arguments reach the handler
  // unchanged.
  EXPECT_FALSE(ui().raise(kCloseLabel, kLeftDown, {3, 4, kShiftHeld}).has_value());
  ASSERT_EQ(rec_.calls().size(), 1u);
  EXPECT_EQ(rec_.calls()[0].handler, HandlerId::close_main);
  EXPECT_EQ(rec_.calls()[0].args.a, 3);
  EXPECT_EQ(rec_.calls()[0].args.b, 4);
  EXPECT_EQ(rec_.calls()[0].args.c, kShiftHeld);

  rec_.clear();
  ui().raise(kLogo, kLeftDown, {1, 1, 0});             // the logo binds nothing
  ui().raise(kCloseLabel, kRightDown, {1, 1, 0});      // nor does "X" for the right button
  ui().raise({kMainWindowId, 0x16019999}, kLeftDown);  // no such unit
  ui().raise({0x52019999, 0x16010024}, kLeftDown);     // no such window
  // The same number in another family is another event: a window's created and
  // a timer's tick are both 0, a window's may-close and a list's double-click 1.
  ui().raise(kMainWindow, kTimerTick);
  // kButtonClicked and kListItemDoubleClicked belong to other kinds of unit, so on a window they
  // name events it has no binding for.
  ui().raise(kMainWindow, kButtonClicked);
  ui().raise(kMainWindow, kListItemDoubleClicked);
  ui().raise(kPlayTimer, kWindowCreated);
  // None of the raises above reached a handler.
  EXPECT_TRUE(rec_.calls().empty());

  // A real press on the logo, whose event table is empty, calls no program code.
  QTest::mouseClick(unit_widget(kLogo), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(rec_.calls().empty());
}

TEST_F(RuntimeTest, HandlerAnswerIsTheEventsAnswerAndAnIdWithoutRoutineDoesNothing) {
  // Rebinding replaces the recorder's routine for this id; the handler's false becomes raise's
  // answer.
  ui().bind(HandlerId::main_may_close, [](const EventArgs&) -> HandlerResult { return false; });
  EXPECT_EQ(ui().raise(kMainWindow, kWindowMayClose), std::optional<bool>(false));
  platform::ScriptedDialogs dialogs;
  // A runtime with nothing bound answers invoke with no value rather than failing.
  Runtime bare(dialogs);
  EXPECT_FALSE(bare.invoke(HandlerId::scan_music_folder).has_value());
}

TEST_F(RuntimeTest, MouseEventsCarryCoordinatesRelativeToTheUnitAndTheKeyState) {
  // The singer picture lies at (184, 8) inside the bottom bar at (0, 540).
  QTest::mousePress(unit_widget(kSingerPicture), Qt::LeftButton,
                    Qt::ControlModifier | Qt::ShiftModifier, QPoint(5, 7));
  // The release carries no modifiers, yet the one recorded call shows Ctrl and Shift. The press
  // alone carried those keys, so the handler answers the press.
  QTest::mouseRelease(unit_widget(kSingerPicture), Qt::LeftButton, {}, QPoint(5, 7));
  auto calls = rec_.calls_of(HandlerId::toggle_compact);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args.a, 5);
  EXPECT_EQ(calls[0].args.b, 7);
  EXPECT_EQ(calls[0].args.c, kCtrlHeld | kShiftHeld);
  // The bar under the picture heard nothing of the press.
  EXPECT_TRUE(rec_.calls_of(HandlerId::drag_anywhere_off).empty());

  // A list's rows lie below its header: the double-click is counted from the
  // list's own corner, not its viewport's.
  ui().set_number(kTabs, Prop::current_index, 0);
  const int row = ui().row_add(kSearchList);
  ui().cell_set(kSearchList, row, 1, "song");
  auto* view = static_cast<QTreeView*>(unit_widget(kSearchList));
  // The point is given in the viewport's coordinates; the rows start below the header.
  const QPoint in_viewport = view->visualRect(view->model()->index(0, 1)).center();
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::AltModifier, in_viewport);
  calls = rec_.calls_of(HandlerId::result_list_double_click);
  ASSERT_EQ(calls.size(), 1u);
  // mapTo adds the header's offset. If the header were 24 pixels tall, a viewport y of 10 would
  // reach the handler as 34, which is why b must exceed in_viewport.y().
  const QPoint expected = view->viewport()->mapTo(view, in_viewport);
  EXPECT_EQ(calls[0].args.a, expected.x());
  EXPECT_EQ(calls[0].args.b, expected.y());
  EXPECT_GT(calls[0].args.b, in_viewport.y());
  EXPECT_EQ(calls[0].args.c, kAltHeld);
}

TEST_F(RuntimeTest, RightPressOnAListReachesItsHandlerWithTheRowAlreadySelected) {
  // The rows are added first; page 1 then shows the chart list that holds them.
  for (int i = 0; i < 3; ++i)
    ui().cell_set(kChartDouyinList, ui().row_add(kChartDouyinList), 1, "x");
  ui().set_number(kTabs, Prop::current_index, 1);
  // -2 is neither a row nor the -1 that means no selection, so it shows whether the handler ran at
  // all.
  int selected_in_handler = -2;
  ui().bind(HandlerId::result_list_popup, [&](const EventArgs&) {
    selected_in_handler = static_cast<int>(ui().number(kChartDouyinList, Prop::current_index));
    return HandlerResult{};
  });
  auto* view = static_cast<QTreeView*>(unit_widget(kChartDouyinList));
  QTest::mousePress(view->viewport(), Qt::RightButton, {},
                    view->visualRect(view->model()->index(2, 1)).center());
  // The handler read row 2, so the right press selected the row before its event was dispatched.
  EXPECT_EQ(selected_in_handler, 2);
}

TEST_F(RuntimeTest, KeysArriveAsProgramKeyCodesWithTheKeyState) {
  QWidget* box = unit_widget(kSearchBox);
  box->setFocus();
  // Giving the box focus raises search_box_focus once; the recorder is then cleared so that only
  // the keys below are counted.
  ASSERT_TRUE(shell_test::wait_until([&] { return box->hasFocus(); }));
  EXPECT_EQ(rec_.calls_of(HandlerId::search_box_focus).size(), 1u);
  rec_.clear();
  QTest::keyClick(box, Qt::Key_Return);
  QTest::keyClick(box, Qt::Key_Enter);
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(box, Qt::Key_Down, Qt::ShiftModifier);
  // The modifier keys are keys too: Ctrl (17) and Shift (16) go down first.
  const auto keys = rec_.calls_of(HandlerId::search_box_key);
  std::vector<int> codes;
  for (const auto& k : keys) codes.push_back(k.args.a);
  // Return and the keypad Enter both give kKeyEnter, a letter gives its upper-case code ('A' is
  // 65), and the down arrow gives 40.
  EXPECT_EQ(codes, (std::vector<int>{kKeyEnter, kKeyEnter, 17, 'A', 16, 40}));
  ASSERT_EQ(keys.size(), 6u);
  // Argument b holds the key state: none for the first Enter, Ctrl for 'A' and Shift for the
  // arrow.
  EXPECT_EQ(keys[0].args.b, 0);
  EXPECT_EQ(keys[3].args.b, kCtrlHeld);
  EXPECT_EQ(keys[5].args.b, kShiftHeld);
}

TEST_F(RuntimeTest, EditBoxContentChangedOnTypingAndOnWritingANewText) {
  QWidget* box = unit_widget(kSearchBox);
  // The caption is emptied first, so typing makes exactly one change per character.
  ui().set_text(kSearchBox, Prop::caption, "");
  rec_.clear();
  QTest::keyClicks(box, "ab");
  EXPECT_EQ(rec_.calls_of(HandlerId::search_box_changed).size(), 2u);
  EXPECT_EQ(ui().text(kSearchBox, Prop::caption), "ab");
  const std::string chinese = gbk(u8"周杰伦");
  // Writing a different text through set_text raises the event as typing does, which makes three
  // calls. The GBK bytes read back unchanged.
  ui().set_text(kSearchBox, Prop::caption, chinese);
  EXPECT_EQ(rec_.calls_of(HandlerId::search_box_changed).size(), 3u);
  EXPECT_EQ(ui().text(kSearchBox, Prop::caption), chinese);
}

// Slim bar rules, one write after the other on the seek bar (0..100 at design).
TEST_F(RuntimeTest, SlimBarClampsAndRaisesOnlyOnARealChange) {
  // Each step is a single write, followed by the range and position expected after it and whether
  // seek_bar_changed was raised.
  struct Step {
    Prop prop;
    long long value;
    long long minimum, maximum, position;
    bool raised;
  };
  // The position is kept inside [minimum, maximum], and a bound that would cross the other bound
  // is refused. The event is raised only when the position moves. For example, a maximum of 40
  // written over position 80 moves the position to 40 and raises the event once.
  const Step steps[] = {
      {Prop::position, 50, 0, 100, 50, true},
      {Prop::position, 50, 0, 100, 50, false},   // the value it has: nothing
      {Prop::position, 150, 0, 100, 100, true},  // clamped to the maximum
      {Prop::position, 100, 0, 100, 100, false},
      {Prop::position, -5, 0, 100, 0, true},  // clamped to the minimum
      {Prop::position, 80, 0, 100, 80, true},
      {Prop::maximum, 40, 0, 40, 40, true},  // a new maximum clamps the position
      {Prop::maximum, 40, 0, 40, 40, false},
      {Prop::minimum, 50, 0, 40, 40, false},   // above the maximum: refused
      {Prop::maximum, -1, 0, 40, 40, false},   // below the minimum: refused
      {Prop::minimum, 10, 10, 40, 40, false},  // position already inside
      {Prop::position, 0, 10, 40, 10, true},
      {Prop::minimum, 20, 20, 40, 20, true},  // a new minimum clamps it too
      {Prop::minimum, 0, 0, 40, 20, false},
      {Prop::maximum, 0, 0, 0, 0, true},  // an empty range: a track of length 0
      {Prop::maximum, 185, 0, 185, 0, false},
  };
  int n = 0;
  for (const Step& s : steps) {
    // Counting before each write shows whether that single write raised the event.
    const std::size_t before = rec_.calls_of(HandlerId::seek_bar_changed).size();
    ui().set_number(kSeekBar, s.prop, s.value);
    SCOPED_TRACE("step " + std::to_string(n++));
    EXPECT_EQ(ui().number(kSeekBar, Prop::minimum), s.minimum);
    EXPECT_EQ(ui().number(kSeekBar, Prop::maximum), s.maximum);
    EXPECT_EQ(ui().number(kSeekBar, Prop::position), s.position);
    EXPECT_EQ(rec_.calls_of(HandlerId::seek_bar_changed).size(), before + (s.raised ? 1 : 0));
  }
}

TEST_F(RuntimeTest, SlimBarFollowsTheMouseAndABarWithoutBindingCallsNothing) {
  QWidget* bar = unit_widget(kSeekBar);
  ui().set_number(kSeekBar, Prop::maximum, 100);
  // width() - 1 is the bar's last pixel column, which maps to the maximum, 100; x = 0 maps to the
  // minimum, 0. Each of the two moves raises once.
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 1, 2));
  EXPECT_EQ(ui().number(kSeekBar, Prop::position), 100);
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(0, 2));
  EXPECT_EQ(ui().number(kSeekBar, Prop::position), 0);
  EXPECT_EQ(rec_.calls_of(HandlerId::seek_bar_changed).size(), 2u);
  rec_.clear();
  // The progress bar has no binding: its writes take effect but call nothing.
  ui().set_number(kProgressBar, Prop::maximum, 300);
  ui().set_number(kProgressBar, Prop::position, 120);
  EXPECT_EQ(ui().number(kProgressBar, Prop::position), 120);
  EXPECT_TRUE(rec_.calls().empty());
}

TEST_F(RuntimeTest, SlimBarSeeksOnlyWhileTheLeftButtonIsHeld) {
  QWidget* bar = unit_widget(kSeekBar);
  ui().set_number(kSeekBar, Prop::maximum, 100);
  ui().set_number(kSeekBar, Prop::position, 10);
  rec_.clear();
  // The press at x = 0 seeks to 0 and raises once. No release follows, so the bar cannot tell from
  // its own press alone that the button is no longer held.
  QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(0, 2));  // the release goes elsewhere
  ASSERT_EQ(ui().number(kSeekBar, Prop::position), 0);
  // The mouse passes over the bar with no button held: nothing seeks.
  QMouseEvent pass(QEvent::MouseMove, QPointF(bar->width() / 2, 2), bar->mapToGlobal(QPointF(0, 2)),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(bar, &pass);
  EXPECT_EQ(ui().number(kSeekBar, Prop::position), 0);
  // Resizing the bar, as a narrower window might, writes no position either.
  bar->resize(bar->width() / 3, bar->height());
  QApplication::sendEvent(bar, &pass);
  EXPECT_EQ(ui().number(kSeekBar, Prop::position), 0);
  EXPECT_EQ(rec_.calls_of(HandlerId::seek_bar_changed).size(), 1u);
}

TEST_F(RuntimeTest, TimerTicksAtItsIntervalAndIntervalZeroStopsIt) {
  // An interval of 0 is the stopped state, which is how the timer starts.
  EXPECT_EQ(ui().number(kPlayTimer, Prop::interval), 0);
  ui().set_number(kPlayTimer, Prop::interval, 15);
  EXPECT_EQ(ui().number(kPlayTimer, Prop::interval), 15);
  // At 15 ms, three ticks arrive within the wait.
  ASSERT_TRUE(
      shell_test::wait_until([&] { return rec_.calls_of(HandlerId::play_tick).size() >= 3; }));
  ui().set_number(kPlayTimer, Prop::interval, 0);
  EXPECT_EQ(ui().number(kPlayTimer, Prop::interval), 0);
  // The count is taken after the stop, so any tick during the 120 ms pump would show.
  const std::size_t stopped_at = rec_.calls_of(HandlerId::play_tick).size();
  shell_test::pump(120);
  EXPECT_EQ(rec_.calls_of(HandlerId::play_tick).size(), stopped_at);
  // Tests raise ticks through the same dispatch as the timer does.
  ui().raise(kLyricSecondsTimer, kTimerTick);
  EXPECT_EQ(rec_.calls_of(HandlerId::lyric_seconds_tick).size(), 1u);
}

TEST_F(RuntimeTest, OnlyTheUnitsOfTheCurrentPageAreShown) {
  struct Case {
    UnitRef control;
    int page;
    std::vector<UnitRef> shown, hidden;
  };
  // The cases run in order on one runtime. Page 7 does not exist, so the write is dropped and page
  // 1 stays shown, as the last check confirms.
  const Case cases[] = {
      {kTabs, 0, {kSearchList}, {kChartDouyinList, kChartSoaringList}},
      {kTabs, 2, {kChartSoaringList}, {kSearchList, kChartDouyinList}},
      {kTabs, 1, {kChartDouyinList}, {kSearchList, kChartSoaringList}},
      {kTabs, 7, {kChartDouyinList}, {kSearchList, kChartSoaringList}},  // no such page
      {kPages, 0, {kLocalList}, {kQueueList}},
      {kPages, 1, {kQueueList}, {kLocalList}},
  };
  // As built: the first page of each control.
  EXPECT_EQ(ui().number(kTabs, Prop::current_index), 0);
  EXPECT_EQ(ui().number(kPages, Prop::current_index), 0);
  EXPECT_TRUE(ui().flag(kSearchList, Prop::visible));
  EXPECT_FALSE(ui().flag(kChartDouyinList, Prop::visible));
  EXPECT_FALSE(ui().flag(kQueueList, Prop::visible));
  for (const Case& c : cases) {
    ui().set_number(c.control, Prop::current_index, c.page);
    SCOPED_TRACE("page " + std::to_string(c.page));
    for (UnitRef u : c.shown) {
      EXPECT_TRUE(ui().flag(u, Prop::visible));
      EXPECT_TRUE(unit_widget(u)->isVisible());
    }
    for (UnitRef u : c.hidden) {
      EXPECT_FALSE(ui().flag(u, Prop::visible));
      EXPECT_FALSE(unit_widget(u)->isVisible());
    }
  }
  EXPECT_EQ(ui().number(kTabs, Prop::current_index), 1);
}

TEST_F(RuntimeTest, ListBoxKeepsEachEntrysTextBytesAndValue) {
  // GB18030 keeps what GBK lacks as four bytes: it must come back unchanged.
  const std::string emoji_song = gbk(u8"晴天 🎵 - 周杰伦");
  // list_add answers the new entry's index, counting from 0.
  EXPECT_EQ(ui().list_add(kLocalList, "a", 7), 0);
  EXPECT_EQ(ui().list_add(kLocalList, emoji_song, 2), 1);
  EXPECT_EQ(ui().list_count(kLocalList), 2);
  EXPECT_EQ(ui().list_text(kLocalList, 1), emoji_song);
  EXPECT_EQ(ui().list_value(kLocalList, 0), 7);
  EXPECT_EQ(ui().list_value(kLocalList, 1), 2);
  // Reads past either end answer an empty text and a value of 0 rather than failing; -1 as the
  // current index means nothing is selected.
  EXPECT_EQ(ui().list_text(kLocalList, 2), "");
  EXPECT_EQ(ui().list_value(kLocalList, -1), 0);
  EXPECT_EQ(ui().number(kLocalList, Prop::current_index), -1);

  ui().set_number(kLocalList, Prop::current_index, 1);
  EXPECT_EQ(ui().number(kLocalList, Prop::current_index), 1);
  auto* list = static_cast<QListWidget*>(unit_widget(kLocalList));
  // A double-click as the window system delivers it: a click, then the double-click.
  const QPoint entry = list->visualItemRect(list->item(0)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entry);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, entry);
  EXPECT_EQ(rec_.calls_of(HandlerId::play_local_entry).size(), 1u);
  // The double-click raised play_local_entry once and left entry 0 selected.
  EXPECT_EQ(ui().number(kLocalList, Prop::current_index), 0);

  // Clearing the list also drops the selection back to -1.
  ui().list_clear(kLocalList);
  EXPECT_EQ(ui().list_count(kLocalList), 0);
  EXPECT_EQ(ui().number(kLocalList, Prop::current_index), -1);
  // List commands on a unit that is no list box change and answer nothing.
  EXPECT_EQ(ui().list_add(kSearchList, "x", 1), -1);
  // A label is no list, so its count is 0.
  EXPECT_EQ(ui().list_count(kNowPlayingLabel), 0);
}

TEST_F(RuntimeTest, ListViewRowsCellsSelectionAndHiddenColumns) {
  // row_add answers each new row's index; 3000 rows also check that appending stays in order at
  // this size.
  for (int i = 0; i < 3000; ++i) {
    const int row = ui().row_add(kSearchList);
    ASSERT_EQ(row, i);
    ui().cell_set(kSearchList, row, 0, std::to_string(1000 + i));
    ui().cell_set(kSearchList, row, 1, gbk(u8"歌") + std::to_string(i));
  }
  EXPECT_EQ(ui().row_count(kSearchList), 3000);
  EXPECT_EQ(ui().cell(kSearchList, 2999, 0), "3999");
  EXPECT_EQ(ui().cell(kSearchList, 5, 1), gbk(u8"歌5"));
  // Reading a row or column that does not exist gives an empty text, and writing row 3000, one
  // past the last row, adds no row.
  EXPECT_EQ(ui().cell(kSearchList, 3000, 0), "");
  EXPECT_EQ(ui().cell(kSearchList, 0, 5), "");
  ui().cell_set(kSearchList, 3000, 0, "ignored");
  EXPECT_EQ(ui().row_count(kSearchList), 3000);

  EXPECT_EQ(ui().number(kSearchList, Prop::current_index), -1);
  ui().set_number(kSearchList, Prop::current_index, 2500);
  EXPECT_EQ(ui().number(kSearchList, Prop::current_index), 2500);
  ui().set_number(kSearchList, Prop::current_index, -1);
  EXPECT_EQ(ui().number(kSearchList, Prop::current_index), -1);
  // Row 12 is selected just before the clear, to show that clearing the rows resets the selection
  // to -1.
  ui().set_number(kSearchList, Prop::current_index, 12);
  ui().rows_clear(kSearchList);
  EXPECT_EQ(ui().row_count(kSearchList), 0);
  EXPECT_EQ(ui().number(kSearchList, Prop::current_index), -1);

  // Section sizes of the six columns of each view; a width of 0 is a hidden column.
  struct Widths {
    UnitRef view;
    int columns[6];
  };
  // ID, picture and album ride along hidden.
  const Widths widths[] = {{kSearchList, {0, 280, 200, 50, 0, 0}},
                           {kChartDouyinList, {0, 280, 200, 80, 0, 0}},
                           {kChartSoaringList, {0, 280, 200, 80, 0, 0}},
                           {kQueueList, {0, 200, 0, 50, 0, 0}}};
  for (const Widths& w : widths) {
    auto* view = static_cast<QTreeView*>(unit_widget(w.view));
    ASSERT_EQ(view->model()->columnCount(), 6);
    for (int c = 0; c < 6; ++c) EXPECT_EQ(view->header()->sectionSize(c), w.columns[c]) << c;
    // Uniform row heights let Qt avoid measuring each row, which matters for long lists.
    EXPECT_TRUE(view->uniformRowHeights());
  }
  auto* queue = static_cast<QTreeView*>(unit_widget(kQueueList));
  // Column 3 of the queue has its caption and is centred.
  EXPECT_EQ(queue->model()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(),
            QString::fromUtf8("时长"));
  EXPECT_TRUE(queue->model()
                  ->headerData(3, Qt::Horizontal, Qt::TextAlignmentRole)
                  .value<Qt::Alignment>()
                  .testFlag(Qt::AlignHCenter));
}

TEST_F(RuntimeTest, PopupMenuReturnsAtOnceAndRaisesTheItemChosenLater) {
  EXPECT_TRUE(ui().flag(kMenuRefresh, Prop::visible));
  // As built, both separators of the local menu are hidden and the net menu's separator is shown.
  EXPECT_FALSE(ui().flag(kMenuLocalSeparator1, Prop::visible));
  EXPECT_FALSE(ui().flag(kMenuLocalSeparator2, Prop::visible));
  EXPECT_TRUE(ui().flag(kMenuNetSeparator, Prop::visible));
  ui().set_text(kMenuSearchSecondPart, Prop::caption, gbk(u8"搜索：晴天"));
  EXPECT_EQ(ui().text(kMenuSearchSecondPart, Prop::caption), gbk(u8"搜索：晴天"));

  // The menu is up when the call returns, and nothing is chosen yet.
  ui().popup_menu(kLocalMenu);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(rec_.calls().empty());
  QString seen_caption;
  for (QAction* a : menu->actions())
    if (a->text() == QString::fromUtf8("搜索：晴天")) seen_caption = a->text();
  EXPECT_EQ(seen_caption, QString::fromUtf8("搜索：晴天"));
  for (QAction* a : menu->actions())
    if (a->text() == QString::fromUtf8("刷新列表")) menu->setActiveAction(a);
  // Return on the active action chooses it, which raises refresh_list.
  QTest::keyClick(menu, Qt::Key_Return);
  ASSERT_EQ(rec_.calls().size(), 1u);
  EXPECT_EQ(rec_.calls()[0].handler, HandlerId::refresh_list);

  // Shown again, the item raises once more, never twice.
  rec_.clear();
  ui().popup_menu(kLocalMenu);
  menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  for (QAction* a : menu->actions())
    if (a->text() == QString::fromUtf8("刷新列表")) menu->setActiveAction(a);
  QTest::keyClick(menu, Qt::Key_Return);
  EXPECT_EQ(rec_.calls().size(), 1u);

  // Dismissed without a choice: nothing.
  rec_.clear();
  ui().popup_menu(kNetMenu);
  QWidget* popup = QApplication::activePopupWidget();
  ASSERT_NE(popup, nullptr);
  QTest::keyClick(popup, Qt::Key_Escape);
  // Any delayed triggering gets its chance to run here, so a late event would still be counted.
  QCoreApplication::processEvents();
  EXPECT_TRUE(rec_.calls().empty());
}

TEST_F(RuntimeTest, ScriptedPopupMenusAnswerWithoutShowingAndOnlyWithTheirOwnLiveItems) {
  std::vector<UnitRef> asked;
  UnitId answer = 0;
  // With a script installed, popup_menu asks it which unit was chosen and shows no menu. The
  // lambda reads answer by reference, so each case sets the answer before its popup.
  ui().script_popup_menus([&](UnitRef menu) {
    asked.push_back(menu);
    return answer;
  });
  struct Case {
    UnitRef menu;
    UnitId answer;
    std::optional<HandlerId> raised;
  };
  // Only a shown, non-separator item of the menu that was asked for raises an event; 0 means the
  // menu was dismissed.
  const Case cases[] = {
      {kNetMenu, kMenuDownload.unit, HandlerId::menu_download},
      {kNetMenu, 0, std::nullopt},                       // dismissed
      {kNetMenu, kMenuRefresh.unit, std::nullopt},       // an item of the other menu
      {kNetMenu, kMenuNetSeparator.unit, std::nullopt},  // a separator
      {kLocalMenu, kMenuLocalSeparator1.unit, std::nullopt},
      {kLocalMenu, kMenuClear.unit, HandlerId::clear_list},
  };
  for (const Case& c : cases) {
    rec_.clear();
    answer = c.answer;
    ui().popup_menu(c.menu);
    EXPECT_EQ(asked.back(), c.menu);
    if (c.raised) {
      ASSERT_EQ(rec_.calls().size(), 1u) << c.answer;
      EXPECT_EQ(rec_.calls()[0].handler, *c.raised);
    } else {
      EXPECT_TRUE(rec_.calls().empty()) << c.answer;
    }
  }
  // Hiding the item makes the same answer that raised clear_list before raise nothing now.
  ui().set_flag(kMenuClear, Prop::visible, false);
  rec_.clear();
  ui().popup_menu(kLocalMenu);  // a hidden item cannot be chosen
  EXPECT_TRUE(rec_.calls().empty());
  // A scripted menu never puts up a popup widget.
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(RuntimeTest, TwoStatePictureButtonFlipsBeforeItsClickRunsAndWritesRaiseNothing) {
  std::vector<bool> pressed_in_handler;
  ui().bind(HandlerId::volume_button, [&](const EventArgs&) {
    pressed_in_handler.push_back(ui().flag(kVolumeButton, Prop::pressed));
    return HandlerResult{};
  });
  QWidget* button = unit_widget(kVolumeButton);
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 24));
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 24));
  // The pressed state flips before the handler runs, so the first click sees true and the second
  // sees false.
  EXPECT_EQ(pressed_in_handler, (std::vector<bool>{true, false}));
  // Writing pressed changes the state but raises no click, so the count stays at 2.
  ui().set_flag(kVolumeButton, Prop::pressed, true);
  EXPECT_TRUE(ui().flag(kVolumeButton, Prop::pressed));
  EXPECT_EQ(pressed_in_handler.size(), 2u);
  // An ordinary picture button has no pressed state; its click is its event.
  QTest::mouseClick(unit_widget(kNextButton), Qt::LeftButton, {}, QPoint(24, 24));
  // A click on an ordinary picture button calls next_track and leaves pressed false.
  EXPECT_FALSE(ui().flag(kNextButton, Prop::pressed));
  EXPECT_EQ(rec_.calls_of(HandlerId::next_track).size(), 1u);
}

TEST_F(RuntimeTest, PictureBoxDecodesJpegAndPngAndClearsOnEmptyOrBadBytes) {
  struct Case {
    std::string bytes;
    bool kept;
  };
  const Case cases[] = {{image_bytes("PNG"), true},
                        {image_bytes("JPG"), true},
                        {"not a picture at all", false},
                        {image_bytes("PNG").substr(0, 20), false},
                        {"", false}};
  for (const Case& c : cases) {
    // A valid PNG is loaded first in every case, so a refused case must clear the picture rather
    // than keep the old one.
    ui().set_bytes(kSingerPicture, Prop::picture, image_bytes("PNG"));
    ui().set_bytes(kSingerPicture, Prop::picture, c.bytes);
    // Valid bytes read back exactly as given; bad, truncated or empty bytes read back as empty.
    // The streamed size names the failing case.
    EXPECT_EQ(ui().bytes(kSingerPicture, Prop::picture), c.kept ? c.bytes : std::string())
        << c.bytes.size();
  }
}

// Counts the paints a widget gets.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    // Returning false lets every paint go on; the filter only counts.
    return false;
  }
};

TEST_F(RuntimeTest, WritingTheCaptionALabelAlreadyShowsRepaintsNothing) {
  QWidget* label = unit_widget(kNowPlayingLabel);
  PaintCounter counter;
  label->installEventFilter(&counter);
  ui().set_text(kNowPlayingLabel, Prop::caption, gbk(u8"正在播放：晴天"));
  // The first write changes the text, so it must paint.
  ASSERT_TRUE(shell_test::wait_until([&] { return counter.paints > 0; }));
  counter.paints = 0;
  // Fifty writes of the same text, plus 60 ms for any queued paint, must cause no paint at all.
  for (int i = 0; i < 50; ++i)
    ui().set_text(kNowPlayingLabel, Prop::caption, gbk(u8"正在播放：晴天"));
  shell_test::pump(60);
  EXPECT_EQ(counter.paints, 0);
  EXPECT_EQ(ui().text(kNowPlayingLabel, Prop::caption), gbk(u8"正在播放：晴天"));
}

TEST_F(RuntimeTest, WindowIsBuiltUnitsFirstThenCreatedMovedResizedThenShown) {
  struct Seen {
    HandlerId handler;
    bool visible;
    bool label_exists;
  };
  std::vector<Seen> seen;
  // id is captured by value, so each routine records its own handler.
  for (HandlerId id : {HandlerId::lyric_window_created, HandlerId::lyric_window_moved})
    ui().bind(id, [&, id](const EventArgs&) {
      seen.push_back(
          {id, ui().flag(kLyricWindow, Prop::visible), unit_widget(kLyricLabel) != nullptr});
      return HandlerResult{};
    });
  ASSERT_TRUE(ui().load_window(kLyricWindowId, kMainWindowId));
  // Created and then moved both ran while the window was still hidden, with its label already
  // built.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].handler, HandlerId::lyric_window_created);
  EXPECT_EQ(seen[1].handler, HandlerId::lyric_window_moved);
  for (const Seen& s : seen) {
    EXPECT_FALSE(s.visible);
    EXPECT_TRUE(s.label_exists);
  }
  EXPECT_TRUE(ui().flag(kLyricWindow, Prop::visible));
  // Loading a window that exists shows it again and builds nothing.
  ui().set_flag(kLyricWindow, Prop::visible, false);
  seen.clear();
  EXPECT_TRUE(ui().load_window(kLyricWindowId, kMainWindowId));
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(ui().flag(kLyricWindow, Prop::visible));
  // An id with no registered window cannot be loaded.
  EXPECT_FALSE(ui().load_window(0x52017777));
}

TEST_F(RuntimeTest, MayCloseFalseKeepsTheWindowOtherwiseItCloses) {
  ui().bind(HandlerId::main_may_close, [](const EventArgs&) -> HandlerResult { return false; });
  QCloseEvent refused;
  // The close event goes to the QWindow, as the window system sends it. A false answer leaves the
  // event unaccepted and the window in place.
  QCoreApplication::sendEvent(window_widget(kMainWindowId)->windowHandle(), &refused);
  EXPECT_FALSE(refused.isAccepted());
  // The pump gives any deferred close time to happen before the checks.
  shell_test::pump(20);
  EXPECT_TRUE(ui().window_exists(kMainWindowId));
  EXPECT_TRUE(ui().flag(kMainWindow, Prop::visible));

  ui().bind(HandlerId::main_may_close, [](const EventArgs&) -> HandlerResult { return true; });
  QCloseEvent accepted;
  QCoreApplication::sendEvent(window_widget(kMainWindowId)->windowHandle(), &accepted);
  // A true answer closes the window, which happens later, so the test waits for it.
  EXPECT_TRUE(shell_test::wait_until([&] { return !ui().window_exists(kMainWindowId); }));
}

TEST_F(RuntimeTest, DestroyingTheMainWindowTakesTheLyricWindowAndEndsTheLoop) {
  ASSERT_TRUE(ui().load_window(kLyricWindowId, kMainWindowId));
  // The lyric timer is left running, so the loop must end even while that timer still ticks.
  ui().set_number(kLyricWindowTimer, Prop::interval, 10);
  ui().destroy_window(kMainWindowId);
  EXPECT_TRUE(ui().window_exists(kMainWindowId));  // deferred to the message loop
  // A hang guard only: the loop must end by itself when the last window goes.
  bool guard_fired = false;
  // If the loop hangs, it ends with 1 after ten seconds, which makes both checks below fail.
  QTimer::singleShot(10000, [&] {
    guard_fired = true;
    QCoreApplication::exit(1);
  });
  // run returns 0 once destroying the main window has also taken the lyric window loaded under it.
  EXPECT_EQ(ui().run(), 0);
  EXPECT_FALSE(guard_fired);
  EXPECT_FALSE(ui().window_exists(kMainWindowId));
  EXPECT_FALSE(ui().window_exists(kLyricWindowId));
  EXPECT_EQ(window_widget(kLyricWindowId), nullptr);
  // With no window left, run returns at once.
  EXPECT_EQ(ui().run(), 0);  // nothing left to run
}

// The icon shipped for the desktop entry is the one the program draws.
TEST(Artwork, ShippedIconIsTheDrawnIcon) {
  shell_test::ensure_application();
  const std::string drawn_png = artwork_png(Artwork::app_icon, 256);
  QImage drawn = QImage::fromData(reinterpret_cast<const uchar*>(drawn_png.data()),
                                  static_cast<int>(drawn_png.size()));
  QImage shipped(QStringLiteral(TUNEWELL_SOURCE_DIR "/assets/tunewell.png"));
  ASSERT_FALSE(shipped.isNull());
  EXPECT_EQ(shipped.size(), QSize(256, 256));
  ASSERT_EQ(drawn.size(), shipped.size());
  drawn = drawn.convertToFormat(QImage::Format_ARGB32);
  shipped = shipped.convertToFormat(QImage::Format_ARGB32);
  // Only the alpha and red channels are compared, with a tolerance of 8. Fewer than 256 of the
  // 65536 pixels may differ.
  int differing = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      if (std::abs(qAlpha(drawn.pixel(x, y)) - qAlpha(shipped.pixel(x, y))) > 8 ||
          std::abs(qRed(drawn.pixel(x, y)) - qRed(shipped.pixel(x, y))) > 8)
        ++differing;
  EXPECT_LT(differing, 256) << "regenerate assets/tunewell.png from artwork_png(app_icon, 256)";
}

TEST_F(RuntimeTest, OpenDialogKeepsTheLastChosenFileAfterACancel) {
  ui().set_text(kFileDialog, Prop::initial_folder, "/music");
  // The scripted dialog answers the path first and then an empty string, which is a cancel.
  dialogs_.file_answers = {"/music/a.mp3", ""};
  std::vector<bool> answers;
  for (int i = 0; i < 2; ++i)
    ui().show_open_dialog(kFileDialog, [&answers](bool chosen) { answers.push_back(chosen); });
  // The callback gets true and then false; after the cancel, file_name still holds the first path.
  EXPECT_EQ(answers, (std::vector<bool>{true, false}));
  EXPECT_EQ(ui().text(kFileDialog, Prop::file_name), "/music/a.mp3");
  ASSERT_EQ(dialogs_.calls.size(), 2u);
  // The dialog was given the initial folder as its text and "*.mp3" as its extra argument.
  EXPECT_EQ(dialogs_.calls[0].text, "/music");
  EXPECT_EQ(dialogs_.calls[0].extra, "*.mp3");
}

}  // namespace
