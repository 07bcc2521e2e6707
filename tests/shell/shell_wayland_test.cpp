// The windows under a real Wayland compositor (headless Weston from the test
// services, TUNEWELL_TEST_WAYLAND_DISPLAY), as native Wayland clients or, with
// TUNEWELL_TEST_UNDER_XWAYLAND=1, as X11 clients of its Xwayland: what the
// compositor shows of the lyric window, read back with weston-screenshooter,
// and a start-up of the main window without warnings. Fails under CI=true
// when no compositor runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <cstdlib>

#include "lyric_pixels.h"
#include "platform/scripted_dialogs.h"
#include "program/lyric_controls.h"
#include "program/units.h"
#include "program/window_handlers.h"
#include "program/windows.h"
#include "qt_test_support.h"
#include "shell/gbk_text.h"
#include "support/temp_dir.h"

namespace {

using namespace shell;
using namespace shell::units;
using shell_test::ink_box;
using shell_test::pixels_of;
using shell_test::window_widget;

QString env(const char* name) {
  return QString::fromLocal8Bit(std::getenv(name));
}

bool under_xwayland() {
  return env("TUNEWELL_TEST_UNDER_XWAYLAND") == QLatin1String("1");
}

// What the compositor shows now, as weston-screenshooter reads it back.
QImage composited_screen() {
  testing_support::TempDir dir;
  QProcess shooter;
  shooter.setWorkingDirectory(QString::fromStdString(dir.str()));
  shooter.start(QStringLiteral("weston-screenshooter"), {});
  // The compositor answers from its loop; ours keeps running meanwhile.
  if (!shell_test::wait_until([&] { return shooter.state() == QProcess::NotRunning; }))
    shooter.kill();
  const QStringList shots =
      QDir(QString::fromStdString(dir.str())).entryList({QStringLiteral("*.png")});
  if (shots.isEmpty()) return {};
  return QImage(QString::fromStdString(dir.str()) + QLatin1Char('/') + shots.first())
      .convertToFormat(QImage::Format_RGB32);
}

// The screen once it has stopped changing: a new line reaches it a few frames
// after it is set.
QImage settled_screen() {
  QImage last = composited_screen();
  for (int i = 0; i < 40; ++i) {
    shell_test::pump(50);
    QImage now = composited_screen();
    if (now == last) return now;
    last = std::move(now);
  }
  return last;
}

// The colour most of the screen shows: the desktop's background.
QRgb background_of(const QImage& screen) {
  QHash<QRgb, int> seen;
  for (int y = 0; y < screen.height(); y += 7)
    for (int x = 0; x < screen.width(); x += 7) ++seen[screen.pixel(x, y) & 0xFFFFFF];
  QRgb best = 0;
  for (auto it = seen.cbegin(); it != seen.cend(); ++it)
    if (it.value() > seen.value(best)) best = it.key();
  return best;
}

int pixels_differing(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return a.width() * a.height();
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) ++n;
  return n;
}

class WaylandTest : public testing::Test {
 protected:
  void SetUp() override {
    const QString wayland = env("TUNEWELL_TEST_WAYLAND_DISPLAY");
    const QString x = env("TUNEWELL_TEST_XWAYLAND_DISPLAY");
    if (wayland.isEmpty() || (under_xwayland() && x.isEmpty())) {
      if (shell_test::ci()) FAIL() << "no Wayland compositor (start the test services)";
      GTEST_SKIP() << "no Wayland compositor";
    }
    // The screenshooter is a Wayland client in either case.
    setenv("WAYLAND_DISPLAY", wayland.toLocal8Bit().constData(), 1);
    if (under_xwayland()) setenv("DISPLAY", x.toLocal8Bit().constData(), 1);
    shell_test::ensure_application();
    if (under_xwayland())
      ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb"));
    else
      ASSERT_TRUE(QGuiApplication::platformName().startsWith(QLatin1String("wayland")));
    setenv("TUNEWELL_HOME", home_.str().c_str(), 1);
    ui_ = std::make_unique<Runtime>(dialogs_);
    add_program_windows(*ui_);
    register_window_handlers(*ui_, state_);
  }
  void TearDown() override {
    ui_.reset();
    shell_test::pump(100);
    unsetenv("TUNEWELL_HOME");
  }
  Runtime& ui() { return *ui_; }

  // Shows `line` and waits until the compositor has had time to show it.
  QImage shows(std::u8string_view line) {
    ui().set_text(kLyricLabel, Prop::caption, gbk(line));
    return settled_screen();
  }

  testing_support::TempDir home_;
  platform::ScriptedDialogs dialogs_;
  ProgramState state_;
  std::unique_ptr<Runtime> ui_;
};

TEST_F(WaylandTest, LyricLineFloatsAndANewLineLeavesNothingOfTheOld) {
  // The lyric window alone, so that the screen shows nothing else (the windows
  // of a test run before may take a moment to go).
  ASSERT_TRUE(shell_test::wait_until([] {
    const QImage screen = settled_screen();
    return !screen.isNull() && ink_box(screen, background_of(screen), screen.rect()).isEmpty();
  })) << "the screen does not clear";
  ASSERT_TRUE(ui().load_window(kLyricWindowId));
  QWidget* lyric = window_widget(kLyricWindowId);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(lyric));
  EXPECT_TRUE(lyric->testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_TRUE(ui().click_through(kLyricWindowId));  // locked by default

  const QImage empty = shows(u8"");
  ASSERT_FALSE(empty.isNull())
      << "weston-screenshooter gave no picture (is Weston run with --debug?)";
  const QRgb background = background_of(empty);
  // An empty line: nothing of the window shows, neither grey nor anything else.
  EXPECT_TRUE(ink_box(empty, background, empty.rect()).isEmpty());

  const QImage short_line = shows(u8"短句 Tune");
  const QImage long_line = shows(u8"这是一句很长很长的歌词，它一直延伸到歌词窗口的两端附近");
  const QImage again = shows(u8"短句 Tune");
  const QRect short_ink = ink_box(short_line, background, short_line.rect());
  const QRect long_ink = ink_box(long_line, background, long_line.rect());
  ASSERT_FALSE(short_ink.isEmpty()) << "the line does not show";
  // Only the line's ink shows: around the short line the desktop shows through
  // where the long one reached, within the window's 60 pixels of height.
  EXPECT_GT(long_ink.width(), short_ink.width() * 3);
  EXPECT_LE(short_ink.height(), 60);
  EXPECT_LE(long_ink.height(), 60);
  for (const QImage* shot : {&short_line, &long_line, &again})
    EXPECT_EQ(pixels_of(*shot, shell_test::kKeyGrey, shot->rect()), 0);
  // After the long line the short one looks exactly as it did on its own.
  EXPECT_EQ(pixels_differing(again, short_line), 0);

  // A larger font step makes a taller line.
  LyricControls controls(ui(), platform::SettingsFile::program_settings(), state_);
  controls.step_font(2);
  const QImage larger = settled_screen();
  const QRect larger_ink = ink_box(larger, background, larger.rect());
  EXPECT_GT(larger_ink.height(), short_ink.height());
  EXPECT_EQ(pixels_of(larger, shell_test::kKeyGrey, larger.rect()), 0);
}

// The karaoke fill as the compositor shows it: the sung part of the line
// reaches as far as the fill asks, over a see-through window.
TEST_F(WaylandTest, KaraokeFillReachesOnScreenAsFarAsItIsSung) {
  ASSERT_TRUE(shell_test::wait_until([] {
    const QImage screen = settled_screen();
    return !screen.isNull() && ink_box(screen, background_of(screen), screen.rect()).isEmpty();
  })) << "the screen does not clear";
  ASSERT_TRUE(ui().load_window(kLyricWindowId));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_widget(kLyricWindowId)));
  const std::string line = "HHHHHHHHHHHHHHHHHHHH";
  shows(u8"HHHHHHHHHHHHHHHHHHHH");
  ui().set_label_words(kLyricLabel, {line.substr(0, 5), line.substr(5)}, 0xF4F7FF);
  // Fills in words: the first word is a quarter of the line.
  for (const auto& [fill, share] : std::vector<std::pair<double, double>>{
           {0.0, 0.0}, {0.5, 0.125}, {1.0, 0.25}, {2.0 / 3 + 1, 0.75}, {2.0, 1.0}}) {
    SCOPED_TRACE(fill);
    ui().set_label_fill(kLyricLabel, fill);
    const QImage screen = settled_screen();
    const double seen = shell_test::sung_share(screen, background_of(screen), screen.rect());
    EXPECT_NEAR(seen, share, 0.04);
    EXPECT_EQ(pixels_of(screen, shell_test::kKeyGrey, screen.rect()), 0);
  }
}

TEST_F(WaylandTest, MainWindowStartsWithoutWarnings) {
  static QStringList messages;
  messages.clear();
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg) messages << text;
      });
  ASSERT_TRUE(ui().load_window(kMainWindowId));
  QWidget* main = window_widget(kMainWindowId);
  EXPECT_TRUE(QTest::qWaitForWindowExposed(main));
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window_widget(kLyricWindowId)));
  shell_test::pump(300);
  // Minimise (the "-" with no status area to hide into), then back.
  ui().raise(kMinimiseLabel, kLeftDown, {1, 1, 0});
  shell_test::pump(200);
  ui().set_flag(kMainWindow, Prop::visible, true);
  shell_test::pump(200);
  // The desktop lyric's menu from the top bar (there is no tray here).
  ui().raise(kTopBar, kRightUp, {800, 20, 0});
  shell_test::pump(200);
  QWidget* menu = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("tray_menu")) menu = w;
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  menu->close();
  qInstallMessageHandler(previous);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
  // Only the compositor places native Wayland windows.
  EXPECT_EQ(ui().can_place_windows(), under_xwayland());
}

}  // namespace
