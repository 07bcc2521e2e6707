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
#include <QMenu>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QWindow>
#include <cstdlib>
#include <optional>

#include "lyric_pixels.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings_file.h"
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
  // Unlocked, the window takes the clicks on its text (locked it takes none).
  ui().set_click_through(kLyricWindowId, false);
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

TEST_F(XvfbTest, ANewLineLeavesNothingOfTheOldOnScreen) {
  EXPECT_FALSE(lyric_->testAttribute(Qt::WA_TranslucentBackground));  // no compositor here
  const QRect area = lyric_->geometry();
  // What the screen shows of the lyric window once the line is drawn.
  auto shows = [&](std::u8string_view line) {
    ui().set_text(kLyricLabel, Prop::caption, gbk(line));
    shell_test::pump(100);
    return screen_image().copy(area);
  };
  const QImage nothing = shows(u8"");
  const QRgb root = nothing.pixel(0, 0);
  EXPECT_TRUE(shell_test::ink_box(nothing, root, nothing.rect()).isEmpty());
  const QImage short_line = shows(u8"短句 Tune");
  const QImage long_line = shows(u8"这是一句很长很长的歌词，它一直延伸到歌词窗口的两端附近");
  const QImage again = shows(u8"短句 Tune");
  const QRect short_ink = shell_test::ink_box(short_line, root, short_line.rect());
  ASSERT_FALSE(short_ink.isEmpty());
  EXPECT_GT(shell_test::ink_box(long_line, root, long_line.rect()).width(), short_ink.width() * 3);
  for (const QImage* shot : {&short_line, &long_line, &again})
    EXPECT_EQ(shell_test::pixels_of(*shot, shell_test::kKeyGrey, shot->rect()), 0);
  EXPECT_EQ(again, short_line);
}

// The karaoke fill on a colour-keyed window: the sung part reaches as far as
// the fill asks, the shape keeps the whole line, and no grey shows; the
// translation shows as a smaller line under it.
TEST_F(XvfbTest, KaraokeFillAndTranslationOnTheScreen) {
  const std::string line = "HHHHHHHHHHHHHHHHHHHH";
  ui().set_text(kLyricLabel, Prop::caption, line);
  ui().set_label_words(kLyricLabel, {line.substr(0, 5), line.substr(5)}, 0xF4F7FF);
  const QRect area = lyric_->geometry();
  shell_test::pump(100);
  const QRgb root = screen_image().copy(area).pixel(0, 0);
  for (const auto& [fill, share] : std::vector<std::pair<double, double>>{
           {0.0, 0.0}, {0.5, 0.125}, {1.0, 0.25}, {2.0 / 3 + 1, 0.75}, {2.0, 1.0}}) {
    SCOPED_TRACE(fill);
    ui().set_label_fill(kLyricLabel, fill);
    shell_test::pump(100);
    const QImage shot = screen_image().copy(area);
    EXPECT_NEAR(shell_test::sung_share(shot, root, shot.rect()), share, 0.04);
    EXPECT_EQ(shell_test::pixels_of(shot, shell_test::kKeyGrey, shot.rect()), 0);
  }
  const QImage one_line = screen_image().copy(area);
  ui().set_label_second_line(kLyricLabel, gbk(u8"翻译"));
  fit_lyric_window(ui(), true);
  shell_test::pump(200);
  const QRect taller = lyric_->geometry();
  EXPECT_GT(taller.height(), area.height()) << "room for the translation";
  const QImage two_lines = screen_image().copy(taller);
  const QRect main_ink = shell_test::ink_box(one_line, root, one_line.rect());
  const QRect below(0, taller.height() * 6 / 10, taller.width(), taller.height() * 4 / 10);
  const QRect second_ink = shell_test::ink_box(two_lines, root, below);
  ASSERT_FALSE(second_ink.isEmpty()) << "no translation under the line";
  EXPECT_LT(second_ink.height(), main_ink.height()) << "the translation is smaller";
  EXPECT_EQ(shell_test::pixels_of(two_lines, shell_test::kKeyGrey, two_lines.rect()), 0);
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

QMenu* tray_menu() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("tray_menu")) return qobject_cast<QMenu*>(w);
  return nullptr;
}

// Chooses the tray menu's item `caption` as a user does: a right click on the
// tray icon (or on `widget` at `at`), then a click on the item.
bool choose_in_tray_menu(std::u8string_view caption, QWidget* widget = tray_icon_widget(),
                         std::optional<QPoint> at = std::nullopt) {
  if (!widget) return false;
  const QPoint centre = widget->mapToGlobal(at.value_or(widget->rect().center()));
  xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())});
  xdotool({QStringLiteral("click"), QStringLiteral("3")});
  QMenu* menu = nullptr;
  if (!wait_until([&] { return (menu = tray_menu()) && menu->isVisible(); })) return false;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(caption.data()),
                                         static_cast<qsizetype>(caption.size()));
  for (QAction* action : menu->actions()) {
    if (action->text() != text) continue;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    shell_test::pump(50);
    return wait_until([&] { return !menu->isVisible(); });
  }
  menu->close();
  return false;
}

// The height of the line's ink as the lyric window draws it.
int ink_height(QWidget* lyric) {
  QImage drawn(lyric->size(), QImage::Format_RGB32);
  drawn.fill(shell_test::kKeyGrey);
  lyric->render(&drawn, QPoint(), QRegion(),
                QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
  return shell_test::ink_box(drawn, shell_test::kKeyGrey, drawn.rect()).height();
}

TEST_F(XvfbTest, TrayMenuUnlocksTheLyricWindowWhichKeepsThePlaceItIsDraggedTo) {
  if (!wait_until([&] { return ui().tray_available() && tray_icon_widget(); })) {
    if (shell_test::ci()) FAIL() << "no status area (trayer) on the display";
    GTEST_SKIP() << "no status area";
  }
  ui().set_text(kLyricLabel, Prop::caption, gbk(u8"让音乐陪伴每一刻 Tunewell"));
  shell_test::pump(100);
  const unsigned long lyric_id = lyric_->winId();
  QPoint text, key;
  find_points(text, key);
  // Locked (the default): even the text lets clicks through.
  EXPECT_TRUE(ui().click_through(kLyricWindowId));
  EXPECT_NE(window_under(lyric_->pos() + text), lyric_id);

  ASSERT_TRUE(choose_in_tray_menu(u8"解锁桌面歌词"));
  EXPECT_TRUE(wait_until([&] { return !ui().click_through(kLyricWindowId); }));
  EXPECT_EQ(window_under(lyric_->pos() + text), lyric_id);

  // A drag on the text moves the window as far as the pointer went.
  const QPoint before = lyric_->pos();
  const QPoint press = before + text;
  xdotool({QStringLiteral("mousemove"), QString::number(press.x()), QString::number(press.y())});
  xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
  for (int step = 1; step <= 5; ++step) {
    shell_test::pump(20);
    xdotool({QStringLiteral("mousemove"), QString::number(press.x() - 30 * step),
             QString::number(press.y() + 20 * step)});
  }
  shell_test::pump(50);
  xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
  const QPoint dragged = before + QPoint(-150, 100);
  EXPECT_TRUE(wait_until([&] { return lyric_->pos() == dragged; }))
      << lyric_->pos().x() << "," << lyric_->pos().y();

  // A larger and a smaller font, in steps: the line grows and shrinks.
  const int line_height = ink_height(lyric_);
  const int window_height = lyric_->height();
  ASSERT_TRUE(choose_in_tray_menu(u8"放大歌词字体"));
  EXPECT_TRUE(wait_until([&] { return lyric_->height() > window_height; }));
  const int larger = ink_height(lyric_);
  EXPECT_GT(larger, line_height);
  ASSERT_TRUE(choose_in_tray_menu(u8"缩小歌词字体"));
  ASSERT_TRUE(choose_in_tray_menu(u8"缩小歌词字体"));
  EXPECT_TRUE(wait_until([&] { return lyric_->height() < window_height; }));
  EXPECT_LT(ink_height(lyric_), line_height);

  // Hidden and shown again.
  ASSERT_TRUE(choose_in_tray_menu(u8"隐藏桌面歌词"));
  EXPECT_TRUE(wait_until([&] { return !lyric_->isVisible(); }));
  ASSERT_TRUE(choose_in_tray_menu(u8"显示桌面歌词"));
  EXPECT_TRUE(wait_until([&] { return lyric_->isVisible(); }));

  // Locked again, from the main window's top bar this time (the menu for
  // desktops without a tray); the place is remembered once the moves settled.
  // (Between the search button and "-": the bar itself.)
  ASSERT_TRUE(choose_in_tray_menu(u8"锁定桌面歌词", unit_widget(kTopBar), QPoint(785, 24)));
  EXPECT_TRUE(wait_until([&] { return ui().click_through(kLyricWindowId); }));
  const std::string settings = home_.str() + "/tunewell.conf";
  EXPECT_TRUE(wait_until([&] {
    return platform::SettingsFile(settings).number("lyric.top", -1, -100000, 100000) == dragged.y();
  }));
  const int smaller_height = lyric_->height();

  // A restart: the same place, font and lock.
  ui_.reset();
  shell_test::pump(50);
  ui_ = std::make_unique<Runtime>(dialogs_);
  add_program_windows(*ui_);
  register_window_handlers(*ui_, state_);
  ASSERT_TRUE(ui_->load_window(kMainWindowId));
  lyric_ = window_widget(kLyricWindowId);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(lyric_));
  EXPECT_EQ(lyric_->pos(), dragged);
  EXPECT_EQ(lyric_->height(), smaller_height);
  EXPECT_TRUE(ui().click_through(kLyricWindowId));
}

// How many different colours an area of the screen shows.
int colours_in(const QImage& image, const QRect& area) {
  QSet<QRgb> seen;
  for (int y = area.top(); y <= area.bottom(); y += 2)
    for (int x = area.left(); x <= area.right(); x += 2) seen.insert(image.pixel(x, y) & 0xFFFFFF);
  return static_cast<int>(seen.size());
}

// The fill and the translation are on until turned off in the tray menu;
// each choice is remembered and its item then offers the other.
TEST_F(XvfbTest, TrayMenuTurnsTheFillAndTheTranslationOffAndOnAndRemembersIt) {
  ASSERT_NE(tray_icon_widget(), nullptr) << "no tray icon";
  const std::string settings = home_.str() + "/tunewell.conf";
  auto remembered = [&](const char* key) {
    return platform::SettingsFile(settings).number(key, -1, 0, 1);
  };
  EXPECT_TRUE(state_.lyric_look.karaoke);
  EXPECT_TRUE(state_.lyric_look.translation);
  struct Choice {
    std::u8string_view caption;
    const char* key;
    bool LyricLook::*flag;
    bool on;
  };
  for (const Choice& c : std::vector<Choice>{
           {u8"关闭逐字填充", "lyric.karaoke", &LyricLook::karaoke, false},
           {u8"隐藏歌词翻译", "lyric.translation", &LyricLook::translation, false},
           {u8"开启逐字填充", "lyric.karaoke", &LyricLook::karaoke, true},
           {u8"显示歌词翻译", "lyric.translation", &LyricLook::translation, true},
       }) {
    SCOPED_TRACE(c.key);
    ASSERT_TRUE(choose_in_tray_menu(c.caption));
    EXPECT_EQ(state_.lyric_look.*c.flag, c.on);
    EXPECT_EQ(remembered(c.key), c.on ? 1 : 0);
  }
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
