// The windows on a real X server (Xvfb from the test services): the lyric
// window's colour key as the X server applies it (shape, pixels on screen, and
// where the pointer lands), hiding into a real tray and restoring by a click
// on the icon, and a screenshot of both windows. Fails under CI=true when no
// display is there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QWindow>
#include <cstdlib>

#include "platform/scripted_dialogs.h"
#include "program/units.h"
#include "program/window_handlers.h"
#include "program/windows.h"
#include "qt_test_support.h"
#include "shell/gbk_text.h"
#include "support/temp_dir.h"

namespace {

using namespace shell;
using namespace shell::units;
using shell_test::unit_widget;
using shell_test::wait_until;
using shell_test::window_widget;

bool have_display() {
  const char* d = std::getenv("DISPLAY");
  return d && *d && QString::fromLocal8Bit(std::getenv("QT_QPA_PLATFORM")) == QLatin1String("xcb");
}

// Runs xdotool; its output.
QString xdotool(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral("xdotool"), args);
  if (!p.waitForFinished(5000)) return {};
  return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The X window under the pointer after moving it to `global`.
unsigned long window_under(QPoint global) {
  xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
  shell_test::pump(50);
  for (const QString& line :
       xdotool({QStringLiteral("getmouselocation"), QStringLiteral("--shell")})
           .split(QLatin1Char('\n')))
    if (line.startsWith(QLatin1String("WINDOW="))) return line.mid(7).toULong();
  return 0;
}

QImage screen_image() {
  return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
      QImage::Format_RGB32);
}

class XvfbTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!have_display()) {
      if (shell_test::ci()) FAIL() << "no X display (start the test services)";
      GTEST_SKIP() << "no X display";
    }
    shell_test::ensure_application();
    setenv("TUNEWELL_HOME", home_.str().c_str(), 1);
    ui_ = std::make_unique<Runtime>(dialogs_);
    add_program_windows(*ui_);
    register_window_handlers(*ui_, state_);
    ASSERT_TRUE(ui_->load_window(kMainWindowId));
    main_ = window_widget(kMainWindowId);
    lyric_ = window_widget(kLyricWindowId);
    ASSERT_NE(lyric_, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main_));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lyric_));
    // The transparency is applied again 200 ms after the start-up moves.
    ASSERT_TRUE(wait_until([&] { return ui_->number(kLyricWindowTimer, Prop::interval) == 0; }));
  }
  void TearDown() override {
    ui_.reset();
    unsetenv("TUNEWELL_HOME");
  }
  Runtime& ui() { return *ui_; }

  // A point of the lyric window that shows text, and one that shows the key.
  void find_points(QPoint& text, QPoint& key) {
    QImage drawn(lyric_->size(), QImage::Format_RGB32);
    lyric_->render(&drawn, QPoint(), QRegion(),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
    text = key = QPoint(-1, -1);
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x) {
        const bool grey = (drawn.pixel(x, y) & 0xFFFFFF) == 0x808080;
        if (!grey && text.x() < 0) text = QPoint(x, y);
      }
    key = QPoint(3, 3);
    ASSERT_EQ(drawn.pixel(key) & 0xFFFFFF, 0x808080u);
    ASSERT_GE(text.x(), 0) << "no text drawn";
  }

  testing_support::TempDir home_;
  platform::ScriptedDialogs dialogs_;
  ProgramState state_;
  std::unique_ptr<Runtime> ui_;
  QWidget* main_ = nullptr;
  QWidget* lyric_ = nullptr;
};

TEST_F(XvfbTest, ColourKeyLetsTheGreyAndItsClicksThroughAndKeepsTheText) {
  const unsigned long lyric_id = lyric_->winId();
  const QPoint origin = lyric_->geometry().topLeft();
  // Nothing to show: the pointer over the lyric window's grey reaches the root.
  EXPECT_NE(window_under(origin + QPoint(500, 30)), lyric_id);

  ui().set_text(kLyricLabel, Prop::caption, gbk(u8"让音乐陪伴每一刻 Tunewell\r\n"));
  shell_test::pump(100);
  QPoint text, key;
  find_points(text, key);
  EXPECT_TRUE(lyric_->mask().contains(text));
  EXPECT_FALSE(lyric_->mask().contains(key));

  // On the screen: the text shows in its colours, the grey is gone.
  const QImage screen = screen_image();
  EXPECT_NE(screen.pixel(origin + key) & 0xFFFFFF, 0x808080u);
  EXPECT_NE(screen.pixel(origin + text) & 0xFFFFFF, 0x808080u);
  int grey_on_screen = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 1000; ++x)
      if ((screen.pixel(origin + QPoint(x, y)) & 0xFFFFFF) == 0x808080) ++grey_on_screen;
  EXPECT_EQ(grey_on_screen, 0);
  // Clicks: the text takes them, the grey lets them through.
  EXPECT_EQ(window_under(origin + text), lyric_id);
  EXPECT_NE(window_under(origin + key), lyric_id);

  // A longer line reaches further: the shape follows it and is never clipped
  // to the old one; a shorter one gives back what the old one took.
  ui().set_text(kLyricLabel, Prop::caption,
                gbk(u8"这是一句很长很长的歌词，它一直延伸到歌词窗口的两端附近"));
  shell_test::pump(50);
  QPoint long_text, unused;
  find_points(long_text, unused);
  EXPECT_LT(long_text.x(), text.x());
  EXPECT_TRUE(lyric_->mask().contains(long_text));
  EXPECT_EQ(window_under(origin + long_text), lyric_id);
  ui().set_text(kLyricLabel, Prop::caption, gbk(u8"短"));
  shell_test::pump(50);
  EXPECT_FALSE(lyric_->mask().contains(long_text));
  EXPECT_NE(window_under(origin + long_text), lyric_id);

  // The same line again: no repaint, no new shape.
  const QRegion shape = lyric_->mask();
  int paints = 0;
  struct Counter : QObject {
    int* n;
    explicit Counter(int* count) : n(count) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++*n;
      return false;
    }
  } counter(&paints);
  unit_widget(kLyricLabel)->installEventFilter(&counter);
  for (int i = 0; i < 25; ++i) ui().set_text(kLyricLabel, Prop::caption, gbk(u8"短"));
  shell_test::pump(100);
  EXPECT_EQ(paints, 0);
  EXPECT_EQ(lyric_->mask(), shape);
}

QWidget* tray_icon_widget() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (QString::fromLatin1(w->metaObject()->className()).contains(QLatin1String("SystemTray")))
      return w;
  return nullptr;
}

TEST_F(XvfbTest, CloseRequestHidesIntoTheTrayAndAClickOnTheIconRestores) {
  if (!wait_until([&] { return ui().tray_available(); })) {
    if (shell_test::ci()) FAIL() << "no status area (trayer) on the display";
    GTEST_SKIP() << "no status area";
  }
  // Start-up put the icon there; a close request as the window manager sends it.
  ASSERT_TRUE(wait_until([] { return tray_icon_widget() && tray_icon_widget()->isVisible(); }));
  QCloseEvent request;
  QCoreApplication::sendEvent(main_->windowHandle(), &request);
  EXPECT_FALSE(request.isAccepted());
  EXPECT_TRUE(wait_until([&] { return !main_->windowHandle()->isExposed(); }));
  EXPECT_FALSE(ui().flag(kMainWindow, Prop::visible));
  EXPECT_TRUE(ui().window_exists(kMainWindowId));

  QWidget* icon = tray_icon_widget();
  const QPoint centre = icon->mapToGlobal(icon->rect().center());
  xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())});
  xdotool({QStringLiteral("click"), QStringLiteral("1")});
  EXPECT_TRUE(wait_until([&] { return ui().flag(kMainWindow, Prop::visible); }));
  EXPECT_TRUE(QTest::qWaitForWindowExposed(main_));
}

// How many different colours an area of the screen shows.
int colours_in(const QImage& image, const QRect& area) {
  QSet<QRgb> seen;
  for (int y = area.top(); y <= area.bottom(); y += 2)
    for (int x = area.left(); x <= area.right(); x += 2) seen.insert(image.pixel(x, y) & 0xFFFFFF);
  return static_cast<int>(seen.size());
}

TEST_F(XvfbTest, ScreenshotOfBothWindowsShowsThemMappedAndDrawn) {
  ui().set_text(kLyricLabel, Prop::caption, gbk(u8"让音乐陪伴每一刻"));
  ui().set_text(kNowPlayingLabel, Prop::caption, gbk(u8"正在播放：晴天 - 周杰伦"));
  ui().set_text(kTimeLabel, Prop::caption, "01:12/04:29");
  for (const char* song : {"晴天", "七里香", "稻香"}) {
    const int row = ui().row_add(kSearchList);
    ui().cell_set(kSearchList, row, 1,
                  gbk(std::u8string_view(reinterpret_cast<const char8_t*>(song))));
    ui().cell_set(kSearchList, row, 2, gbk(u8"周杰伦"));
    ui().cell_set(kSearchList, row, 3, "04:29");
  }
  ui().list_add(kLocalList, gbk(u8"晴天 - 周杰伦"), 1);
  ui().list_add(kLocalList, gbk(u8"后来 - 刘若英"), 2);
  ui().set_number(kLocalList, Prop::current_index, 0);
  ui().set_number(kProgressBar, Prop::maximum, 269);
  ui().set_number(kProgressBar, Prop::position, 72);
  shell_test::pump(300);
  ASSERT_TRUE(main_->windowHandle()->isExposed());
  ASSERT_TRUE(lyric_->windowHandle()->isExposed());

  const QImage screen = screen_image();
  const QRect both =
      main_->frameGeometry().united(lyric_->frameGeometry()).adjusted(-10, -10, 10, 10);
  const QString folder = QStringLiteral(TUNEWELL_BUILD_DIR "/screenshots");
  QDir().mkpath(folder);
  const QString file = folder + QStringLiteral("/shell_windows.png");
  ASSERT_TRUE(screen.copy(both).save(file)) << file.toStdString();
  std::printf("screenshot: %s\n", file.toStdString().c_str());

  // Mapped where the runtime says, and not blank.
  EXPECT_GE(colours_in(screen, main_->geometry()), 40);
  const QRect lyric = lyric_->geometry();
  int text_pixels = 0;
  for (int y = lyric.top(); y <= lyric.bottom(); ++y)
    for (int x = lyric.left(); x <= lyric.right(); ++x)
      if (lyric_->mask().contains(QPoint(x, y) - lyric.topLeft())) ++text_pixels;
  EXPECT_GE(text_pixels, 500);
  EXPECT_GE(colours_in(screen, lyric), 5);
}

}  // namespace
