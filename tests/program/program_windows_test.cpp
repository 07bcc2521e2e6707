// Tunewell's two windows with their own handlers, on the offscreen
// platform: every unit in place, the start-up order, hiding into the tray
// and restoring, the compact width, drag-anywhere, the search box, the lyric
// window's placement and transparency timer, and the close label.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "platform/scripted_dialogs.h"
#include "program/handler_ids.h"
#include "program/units.h"
#include "program/window_handlers.h"
#include "program/windows.h"
#include "qt_test_support.h"
#include "shell/gbk_text.h"
#include "shell/template_model.h"
#include "support/temp_dir.h"
#include "text/gbk.h"

namespace {

using namespace shell;
using namespace shell::units;
using shell_test::Recorder;
using shell_test::unit_widget;
using shell_test::window_widget;

// A runtime with both program windows and the window handlers. The scan and chart handlers are
// replaced by recorders, so start-up runs without their real work.
class WindowsTest : public testing::Test {
 protected:
  void SetUp() override {
    shell_test::ensure_application();
    setenv("TUNEWELL_HOME", home_.str().c_str(), 1);
    ui_ = std::make_unique<Runtime>(dialogs_);
    add_program_windows(*ui_);
    register_window_handlers(*ui_, state_);
    // The layers above record what start-up asks of them.
    for (HandlerId id : {HandlerId::scan_music_folder, HandlerId::load_charts})
      ui_->bind(id, [this, id](const EventArgs&) {
        startup_.push_back(id);
        // Or-ed, so the flag stays true once any recorded call has seen the lyric window.
        lyric_before_scan_ = lyric_before_scan_ || ui_->window_exists(kLyricWindowId);
        return HandlerResult{};
      });
  }
  void load() {
    ASSERT_TRUE(ui_->load_window(kMainWindowId));
    // Waits until the platform has shown the window, so geometry checks and mouse events that
    // follow act on a live widget.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_widget(kMainWindowId)));
  }
  void TearDown() override {
    // The runtime is destroyed before the home variable is cleared.
    ui_.reset();
    unsetenv("TUNEWELL_HOME");
  }
  Runtime& ui() { return *ui_; }

  testing_support::TempDir home_;
  platform::ScriptedDialogs dialogs_;
  ProgramState state_;
  // Declared after state_, so it is destroyed before state_ and never outlives the state its
  // handlers were bound to.
  std::unique_ptr<Runtime> ui_;
  std::vector<HandlerId> startup_;
  bool lyric_before_scan_ = false;
};

// Every visible unit of both windows: rectangle, start state and caption, as
// the user first sees them.
TEST_F(WindowsTest, EveryUnitStandsWhereTheDesignPutsItWithItsStartStateAndCaption) {
  load();
  struct Row {
    UnitRef unit;
    Rect rect;
    UnitRef parent;  // {0, 0}: the window
    bool visible;
    std::u8string_view caption;
  };
  const UnitRef window{0, 0};
  const Row rows[] = {
      {kChartSoaringList, {16, 32, 544, 440}, kTabs, false, u8""},
      {kChartDouyinList, {8, 32, 544, 440}, kTabs, false, u8""},
      {kSearchList, {8, 32, 568, 440}, kTabs, true, u8""},
      {kTabs, {288, 56, 584, 480}, window, true, u8""},
      {kColumnHeading, {28, 64, 193, 40}, window, true, u8"Tunewell音乐播放器"},
      {kBrowseFolder, {225, 73, 28, 28}, window, true, u8""},
      {kQueueList, {8, 30, 252, 394}, kPages, false, u8""},
      {kLocalList, {8, 24, 256, 400}, kPages, true, u8""},
      {kPages, {8, 112, 272, 424}, window, true, u8""},
      {kSingerPicture, {184, 8, 56, 56}, kBottomBar, true, u8""},
      {kCreditLabel3, {200, 24, 72, 22}, window, true, u8"by 开源社区"},
      {kCreditLabel2, {128, 16, 72, 22}, kTopBar, true, u8"好歌随心听"},
      {kSeekBar, {258, 592, 500, 4}, window, true, u8""},
      {kProgressBar, {258, 580, 500, 4}, window, true, u8""},
      {kSearchBox, {336, 12, 400, 26}, window, true, u8"歌曲名或歌手名"},
      {kPlayButton, {72, 18, 44, 44}, kBottomBar, true, u8""},
      {kPauseButton, {72, 18, 48, 48}, kBottomBar, false, u8""},
      {kSearchButton, {744, 9, 24, 29}, kTopBar, true, u8""},
      {kVolumeButton, {755, 18, 40, 48}, kBottomBar, true, u8""},
      {kVolumeBar, {803, 40, 60, 4}, kBottomBar, true, u8""},
      {kTimeLabel, {594, 13, 154, 25}, kBottomBar, true, u8""},
      {kNowPlayingLabel, {267, 13, 320, 25}, kBottomBar, true, u8""},
      {kTitleLabel, {46, 9, 80, 30}, kTopBar, true, u8"Tunewell音乐"},
      {kLogo, {8, 9, 30, 30}, kTopBar, true, u8""},
      {kCloseLabel, {837, 11, 25, 25}, kTopBar, true, u8"X"},
      {kMinimiseLabel, {802, 11, 25, 25}, kTopBar, true, u8"-"},
      {kNextButton, {136, 18, 48, 48}, kBottomBar, true, u8""},
      {kPreviousButton, {8, 18, 48, 48}, kBottomBar, true, u8""},
      {kTopBar, {0, 0, 872, 48}, window, true, u8""},
      {kBottomBar, {0, 540, 872, 72}, window, true, u8""},
      {kLyricLabel, {0, 0, 1000, 60}, window, true, u8""},
  };
  for (const Row& r : rows) {
    // The trace shows the failing unit's number in hex.
    SCOPED_TRACE(QStringLiteral("unit %1").arg(r.unit.unit, 0, 16).toStdString());
    QWidget* w = unit_widget(r.unit);
    ASSERT_NE(w, nullptr);
    // Both the runtime's numbers and the widget's geometry are checked, so a mismatch between the
    // two shows up.
    EXPECT_EQ(ui().number(r.unit, Prop::left), r.rect.left);
    EXPECT_EQ(ui().number(r.unit, Prop::top), r.rect.top);
    EXPECT_EQ(ui().number(r.unit, Prop::width), r.rect.width);
    EXPECT_EQ(ui().number(r.unit, Prop::height), r.rect.height);
    EXPECT_EQ(w->geometry(), QRect(r.rect.left, r.rect.top, r.rect.width, r.rect.height));
    // The window itself stands for parent {0, 0}; any other parent is a unit's own widget.
    QWidget* parent = r.parent == window ? window_widget(r.unit.window) : unit_widget(r.parent);
    EXPECT_EQ(w->parentWidget(), parent);
    EXPECT_EQ(ui().flag(r.unit, Prop::visible), r.visible);
    // Captions are compared in GBK, the encoding the runtime holds.
    EXPECT_EQ(ui().text(r.unit, Prop::caption), gbk(r.caption));
  }
  // Nothing of the window lies outside it, where no one sees it but a screen
  // reader still lists it as showing; no unit lies outside its page or bar,
  // where its last rows are cut off and its focus frame covers its neighbours.
  QWidget* main = window_widget(kMainWindowId);
  // Top-level windows and parentless widgets are skipped. Other widgets are checked if they are
  // units, or if they sit directly under the main window.
  for (QWidget* w : main->findChildren<QWidget*>()) {
    if (w->isWindow() || !w->parentWidget()) continue;
    const bool unit = w->objectName().startsWith(QStringLiteral("unit_"));
    if (!unit && w->parentWidget() != main) continue;
    const QRect r = w->geometry();
    EXPECT_TRUE(w->parentWidget()->rect().contains(r))
        << w->metaObject()->className() << " " << w->objectName().toStdString() << " at " << r.x()
        << "," << r.y() << " " << r.width() << "x" << r.height();
  }
  // The first unit of the template lies on top: the search box over the top bar.
  EXPECT_EQ(main->childAt(400, 20), unit_widget(kSearchBox));
  // (210, 30) lies in credit label 3 (x 200 to 272, y 24 to 46) and in the top bar, but not in
  // credit label 2 (x 128 to 200), which is inside the bar.
  EXPECT_EQ(main->childAt(210, 30), unit_widget(kCreditLabel3));

  // Non-visual units: stopped timers, the file dialog's filter.
  for (UnitRef timer : {kPlayTimer, kLyricMinSecTimer, kLyricSecondsTimer})
    EXPECT_EQ(ui().number(timer, Prop::interval), 0);
  EXPECT_EQ(ui().text(kFileDialog, Prop::filter), "*.mp3");
  // Slim bars at their design values; the volume bar's range is in percent.
  EXPECT_EQ(ui().number(kSeekBar, Prop::maximum), 100);
  EXPECT_EQ(ui().number(kVolumeBar, Prop::maximum), 100);
  EXPECT_FALSE(ui().flag(kVolumeButton, Prop::pressed));
  EXPECT_EQ(ui().number(kSearchBox, Prop::text_color), 0xC0C0C0);

  struct Item {
    UnitRef unit;
    std::u8string_view caption;
    bool visible;
  };
  const Item items[] = {
      {kLocalMenu, u8"本地", true},
      {kMenuAddSong, u8"添加本地歌曲", true},
      {kMenuAddFolder, u8"添加本地歌曲文件夹", true},
      {kMenuLocalSeparator1, u8"-", false},
      {kMenuRefresh, u8"刷新列表", true},
      {kMenuClear, u8"清空列表", true},
      {kMenuLocalSeparator2, u8"-", false},
      {kMenuSearchFirstPart, u8"搜索手", true},
      {kMenuSearchSecondPart, u8"搜索歌", true},
      {kNetMenu, u8"网络", true},
      {kMenuListen, u8"试听", true},
      {kMenuDownload, u8"下载歌曲", true},
      {kMenuNetSeparator, u8"-", true},
      {kMenuSearchSong, u8"搜索歌曲", true},
      {kMenuSearchSinger, u8"搜索歌手", true},
  };
  for (const Item& i : items) {
    EXPECT_EQ(ui().text(i.unit, Prop::caption), gbk(i.caption));
    // The two top-level menus are checked only for their captions. Among the "-" separators the
    // two local ones start hidden and the network one shows.
    if (i.unit != kLocalMenu && i.unit != kNetMenu) {
      EXPECT_EQ(ui().flag(i.unit, Prop::visible), i.visible);
    }
  }
}

TEST_F(WindowsTest, BothWindowsBorderlessTheMainCentredTheLyricTenPixelsBelowIt) {
  load();
  QWidget* main = window_widget(kMainWindowId);
  QWidget* lyric = window_widget(kLyricWindowId);
  ASSERT_NE(lyric, nullptr);
  EXPECT_TRUE(main->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(lyric->windowFlags().testFlag(Qt::FramelessWindowHint));
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(ui().number(kMainWindow, Prop::width), 872);
  EXPECT_EQ(ui().number(kMainWindow, Prop::height), 612);
  // Centred in the available area: on a screen 1920 wide at x 0, left is (1920 - 872) / 2 = 524.
  EXPECT_EQ(ui().number(kMainWindow, Prop::left), screen.x() + (screen.width() - 872) / 2);
  EXPECT_EQ(ui().number(kMainWindow, Prop::top), screen.y() + (screen.height() - 612) / 2);
  EXPECT_EQ(ui().number(kLyricWindow, Prop::width), 1000);
  EXPECT_EQ(ui().number(kLyricWindow, Prop::height), 60);
  EXPECT_EQ(ui().number(kLyricWindow, Prop::left), screen.x() + (screen.width() - 1000) / 2);
  // The lyric window's top is the main window's top plus its height 612 plus 10.
  EXPECT_EQ(ui().number(kLyricWindow, Prop::top),
            ui().number(kMainWindow, Prop::top) + ui().number(kMainWindow, Prop::height) + 10);
  // The back colour is the key grey that the shape test drops; the text colour must differ, or the
  // whole line would be dropped with it.
  EXPECT_EQ(ui().number(kLyricLabel, Prop::back_color), 0x808080);
  EXPECT_NE(ui().number(kLyricLabel, Prop::text_color), 0x808080);
  EXPECT_TRUE(ui().flag(kMainWindow, Prop::visible));
  EXPECT_TRUE(ui().flag(kLyricWindow, Prop::visible));
}

TEST_F(WindowsTest, StartUpReadsTheFolderLoadsTheLyricWindowScansLoadsChartsAndTraysTheIcon) {
  // 列表.ini is GBK, beside the program.
  const std::string folder = gbk(u8"/home/用户/音乐");
  testing_support::write_file(home_.path() / text::gbk_to_utf8(gbk(u8"列表.ini")),
                              gbk(u8"[列表]\r\n列表1=") + folder + "\r\n");
  // Starts stale, so the check shows start-up replaced it with the GBK bytes read from the file,
  // unconverted.
  state_.music_folder = "stale";
  load();
  EXPECT_EQ(state_.music_folder, folder);
  // Exactly two recorded calls: the scan before the chart load, each once.
  EXPECT_EQ(startup_,
            (std::vector<HandlerId>{HandlerId::scan_music_folder, HandlerId::load_charts}));
  EXPECT_TRUE(lyric_before_scan_);
  EXPECT_TRUE(ui().tray_icon_shown());
}

TEST_F(WindowsTest, WithoutTheSettingsFileTheMusicFolderIsEmpty) {
  state_.music_folder = "stale";
  load();
  // With no 列表.ini the stale value is cleared to empty rather than kept.
  EXPECT_EQ(state_.music_folder, "");
}

TEST_F(WindowsTest, CloseRequestOnlyHidesAndTheTrayClickBringsTheWindowBack) {
  load();
  // Where there is no status area (the offscreen platform) the window is
  // minimised instead, so it can still be reached.
  auto hidden = [&] {
    return ui().tray_available() ? !ui().flag(kMainWindow, Prop::visible)
                                 : ui().flag(kMainWindow, Prop::minimized);
  };
  // A new QCloseEvent starts accepted, so finding it ignored after delivery shows the close was
  // refused.
  QCloseEvent request;
  QCoreApplication::sendEvent(window_widget(kMainWindowId)->windowHandle(), &request);
  EXPECT_FALSE(request.isAccepted());
  // Gives the hide or minimise time to take effect before checking.
  shell_test::pump(20);
  EXPECT_TRUE(ui().window_exists(kMainWindowId));
  EXPECT_TRUE(hidden());
  EXPECT_TRUE(ui().tray_icon_shown());

  // Double-click and right-click on the icon do nothing; a click restores.
  ui().raise(kMainWindow, kWindowTray, {2});
  ui().raise(kMainWindow, kWindowTray, {3});
  EXPECT_TRUE(hidden());
  ui().raise(kMainWindow, kWindowTray, {1});
  EXPECT_TRUE(ui().flag(kMainWindow, Prop::visible));
  EXPECT_FALSE(ui().flag(kMainWindow, Prop::minimized));

  // The "-" label hides the same way.
  QTest::mousePress(unit_widget(kMinimiseLabel), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(hidden());
  EXPECT_TRUE(ui().window_exists(kMainWindowId));
  // Hiding the main window leaves the lyric window showing.
  EXPECT_TRUE(ui().flag(kLyricWindow, Prop::visible));
}

TEST_F(WindowsTest, SingerPictureTogglesBetweenFullAndCompactWidthOnly) {
  load();
  struct Case {
    long long before, after;
  };
  // Only the exact widths toggle, 872 to 272 and back; any other width, even one pixel off either,
  // stays as it is, and the height stays 612 throughout.
  const Case cases[] = {{872, 272}, {272, 872}, {500, 500}, {871, 871}, {273, 273}};
  for (const Case& c : cases) {
    ui().set_number(kMainWindow, Prop::width, c.before);
    // Press and release make a whole click.
    QTest::mousePress(unit_widget(kSingerPicture), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseRelease(unit_widget(kSingerPicture), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(ui().number(kMainWindow, Prop::width), c.after) << c.before;
    EXPECT_EQ(ui().number(kMainWindow, Prop::height), 612);
  }
}

TEST_F(WindowsTest, DragAnywhereIsOnOverTheTopBarAndOffOverThePlayerBar) {
  load();
  EXPECT_FALSE(ui().flag(kMainWindow, Prop::drag_anywhere));
  QTest::mouseMove(unit_widget(kTopBar), QPoint(300, 20));
  EXPECT_TRUE(ui().flag(kMainWindow, Prop::drag_anywhere));
  QTest::mouseMove(unit_widget(kBottomBar), QPoint(500, 60));
  EXPECT_FALSE(ui().flag(kMainWindow, Prop::drag_anywhere));
  ui().set_flag(kMainWindow, Prop::drag_anywhere, true);
  // The now-playing label is a child of the bottom bar, so moving over it turns drag_anywhere off
  // even after it was forced on.
  QTest::mouseMove(unit_widget(kNowPlayingLabel), QPoint(40, 10));
  EXPECT_FALSE(ui().flag(kMainWindow, Prop::drag_anywhere));
}

TEST_F(WindowsTest, SearchBoxTurnsBlackOnFocusAndAnyChangeResetsTheSearchMode) {
  load();
  // Set to a non-zero value so the check after focusing shows focus resets it to 0.
  ui().set_number(kSearchBox, Prop::edit_attribute, 5);
  QWidget* box = unit_widget(kSearchBox);
  // The window must be active before the search box can take keyboard focus.
  window_widget(kMainWindowId)->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_widget(kMainWindowId)));
  box->setFocus();
  ASSERT_TRUE(shell_test::wait_until([&] { return box->hasFocus(); }));
  EXPECT_EQ(ui().number(kSearchBox, Prop::text_color), 0);
  EXPECT_EQ(ui().number(kSearchBox, Prop::edit_attribute), 0);
  // The hint stays until the user replaces it.
  EXPECT_EQ(ui().text(kSearchBox, Prop::caption), gbk(u8"歌曲名或歌手名"));

  state_.core.search().load_more = true;
  // Typing one key counts as a change.
  QTest::keyClick(box, Qt::Key_X);
  EXPECT_FALSE(state_.core.search().load_more);
  state_.core.search().load_more = true;
  // A caption written by code, not typed, resets the mode as well.
  ui().set_text(kSearchBox, Prop::caption, gbk(u8"晴天"));  // written by a handler
  EXPECT_FALSE(state_.core.search().load_more);
}

TEST_F(WindowsTest, MovingTheLyricWindowRearmsItsTransparencyTimerWhichFiresOnce) {
  load();
  // Armed at start-up by the moves of the build and of the placement.
  EXPECT_EQ(ui().number(kLyricWindowTimer, Prop::interval), 200);
  EXPECT_TRUE(ui().flag(kLyricWindow, Prop::drag_anywhere));
  // Waits for the start-up timer to fire and stop itself.
  ASSERT_TRUE(
      shell_test::wait_until([&] { return ui().number(kLyricWindowTimer, Prop::interval) == 0; }));
  // Cleared first, so the next check shows the move sets it again.
  ui().set_flag(kLyricWindow, Prop::drag_anywhere, false);
  ui().set_number(kLyricWindow, Prop::left, 100);
  EXPECT_TRUE(ui().flag(kLyricWindow, Prop::drag_anywhere));
  EXPECT_EQ(ui().number(kLyricWindowTimer, Prop::interval), 200);
  ui().raise(kLyricWindowTimer, kTimerTick);
  // One tick stops the timer, so it fires only once per move.
  EXPECT_EQ(ui().number(kLyricWindowTimer, Prop::interval), 0);
  // The keyed window shows nothing while the caption is empty.
  QWidget* lyric = window_widget(kLyricWindowId);
  EXPECT_FALSE(lyric->mask().intersects(lyric->rect()));
}

// The desktop lyric's remembered settings as start-up reads them: damaged
// values are ignored, a place off every screen is brought back onto one.
TEST_F(WindowsTest, RememberedLyricSettingsAreReadSafely) {
  struct Case {
    const char* what;
    std::string conf;
    bool locked;
    // 60 is the lyric window's design height; a differing height comes from the stored settings.
    int height;  // of the lyric window
    bool shown = true;
  };
  const std::vector<Case> cases = {
      {"no file: locked, the window's own size", "<none>", true, 60},
      {"unlocked, two steps smaller", "lyric.locked=0\nlyric.font_step=0\n", false, 43},
      {"damaged values", "lyric.locked=yes\nlyric.font_step=99\nlyric.shown=\n", true, 60},
      {"a place off every screen", "lyric.left=-90000\nlyric.top=90000\n", true, 60},
      {"hidden", "lyric.shown=0\n", true, 60, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with no file or only its own, and rebuilds the runtime so start-up reads
    // that file.
    const auto conf = home_.path() / "tunewell.conf";
    std::filesystem::remove(conf);
    if (c.conf != "<none>") testing_support::write_file(conf, c.conf);
    ui_ = std::make_unique<Runtime>(dialogs_);
    add_program_windows(*ui_);
    register_window_handlers(*ui_, state_);
    ASSERT_TRUE(ui().load_window(kMainWindowId));
    QWidget* lyric = window_widget(kLyricWindowId);
    EXPECT_EQ(ui().click_through(kLyricWindowId), c.locked);
    EXPECT_EQ(lyric->height(), c.height);
    EXPECT_EQ(lyric->isVisible(), c.shown);
    // Whatever place was stored, part of the window lies on the primary screen's available area.
    EXPECT_TRUE(
        QGuiApplication::primaryScreen()->availableGeometry().intersects(lyric->geometry()));
    // The old runtime is destroyed and events pumped, so its windows are gone before the next case
    // builds new ones.
    ui_.reset();
    shell_test::pump(20);
  }
}

// The lyric window's shape always matches what it paints: every pixel that is
// not the key grey is kept, every grey one dropped, whatever the line, its
// colours, the font or the label's width.
TEST_F(WindowsTest, TheLyricShapeIsExactlyThePaintedPixelsThatAreNotTheKey) {
  load();
  ASSERT_TRUE(
      shell_test::wait_until([&] { return ui().number(kLyricWindowTimer, Prop::interval) == 0; }));
  QWidget* lyric = window_widget(kLyricWindowId);
  auto painted_unlike_key = [&] {
    QImage drawn(lyric->size(), QImage::Format_RGB32);
    // Rendered ignoring the mask, so every painted pixel counts, not only the ones the current
    // shape keeps.
    lyric->render(&drawn, QPoint(), QRegion(),
                  QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
    QRegion kept;
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x)
        if ((drawn.pixel(x, y) & 0xFFFFFF) != 0x808080) kept += QRect(x, y, 1, 1);
    return kept;
  };
  const char8_t* long_line =
      u8"这是一句很长很长很长的歌词，它一直延伸到歌词窗口的两端还要更远更远更远的地方";
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const std::vector<Step> steps = {
      {"a short line", [&] { ui().set_text(kLyricLabel, Prop::caption, gbk(u8"短")); }},
      {"a line ending in a break",
       [&] { ui().set_text(kLyricLabel, Prop::caption, gbk(u8"让音乐陪伴每一刻\r\n")); }},
      {"a line too long for the window",
       [&] { ui().set_text(kLyricLabel, Prop::caption, gbk(long_line)); }},
      {"a new text colour", [&] { ui().set_number(kLyricLabel, Prop::text_color, 0x20E020); }},
      {"a narrower label", [&] { ui().set_number(kLyricLabel, Prop::width, 400); }},
      {"a mixed line",
       [&] { ui().set_text(kLyricLabel, Prop::caption, gbk(u8"Tunewell 歌词 gjpqy|")); }},
  };
  // Each step builds on the ones before it, so the narrower label still carries the green text;
  // after every step the mask must equal the freshly painted region.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    shell_test::pump(20);
    const QRegion expected = painted_unlike_key();
    // A non-empty region keeps an empty mask and an empty paint from passing as equal.
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(lyric->mask(), expected);
  }
  // The colour change reached the paint: the new green shows in the text.
  QImage drawn(lyric->size(), QImage::Format_RGB32);
  lyric->render(&drawn);
  bool green = false;
  for (int y = 0; y < drawn.height() && !green; ++y)
    for (int x = 0; x < drawn.width() && !green; ++x) {
      const QRgb c = drawn.pixel(x, y);
      // Green must beat red and blue by more than 80 each, as 0x20E020 does: 224 against 32 and
      // 32.
      green = qGreen(c) > qRed(c) + 80 && qGreen(c) > qBlue(c) + 80;
    }
  EXPECT_TRUE(green);
  // The narrower label keeps the long line inside it.
  ui().set_text(kLyricLabel, Prop::caption, gbk(long_line));
  shell_test::pump(20);
  // The label is 400 wide since the step above, so the long line's kept pixels must stay within
  // 400 by 60.
  EXPECT_TRUE(QRect(0, 0, 400, 60).contains(lyric->mask().boundingRect()));
  // Nothing to show: nothing kept.
  ui().set_text(kLyricLabel, Prop::caption, "");
  shell_test::pump(20);
  EXPECT_FALSE(lyric->mask().intersects(lyric->rect()));
}

TEST_F(WindowsTest, TheCloseLabelDestroysBothWindowsAndTheLoopEnds) {
  load();
  // The press sets the close going; ui().run() below enters the event loop, which must then end by
  // itself.
  QTest::mousePress(unit_widget(kCloseLabel), Qt::LeftButton, {}, QPoint(12, 12));
  bool guard_fired = false;
  // If the loop does not end by itself, the 10-second guard ends it with code 1, so a hang fails
  // the test instead of blocking the run.
  QTimer::singleShot(10000, [&] {
    guard_fired = true;
    QCoreApplication::exit(1);
  });
  // Exit code 0 with the guard unfired shows the close label ended the loop.
  EXPECT_EQ(ui().run(), 0);
  EXPECT_FALSE(guard_fired);
  // Both windows are destroyed and the tray icon is removed.
  EXPECT_FALSE(ui().window_exists(kMainWindowId));
  EXPECT_FALSE(ui().window_exists(kLyricWindowId));
  EXPECT_FALSE(ui().tray_icon_shown());
}

}  // namespace
