// The desktop's controls and session on the real main window: files handed in
// by the desktop, and the session written and put back (a local track waits
// paused where it was), damaged sessions included.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <filesystem>

#include "catalogue/online_play.h"
#include "desktop/controls.h"
#include "desktop/keyboard.h"
#include "desktop/main_window.h"
#include "desktop/notifications.h"
#include "desktop/preferences.h"
#include "desktop/session.h"
#include "desktop/tray_items.h"
#include "media/media_player.h"
#include "platform/environment.h"
#include "player_window.h"
#include "program/lyric_controls.h"
#include "shell/application.h"
#include "support/app_environment.h"

namespace player_test {
namespace {

namespace fs = std::filesystem;
namespace u = shell::units;
using shell::Prop;
using testing_support::TempDir;

using DesktopWindowTest = PlayerWindowTest;

TEST_F(DesktopWindowTest, OpenFilesAddsWhatCanPlayAndPlaysTheFirstAdded) {
  TempDir music;
  const fs::path song = make_mp3(music.path(), "夜空 - 林.mp3", 1500);
  const fs::path other = make_mp3(music.path(), "other.mp3", 1500);
  // A name that is no UTF-8 cannot be named in the program's code page.
  const fs::path no_gbk = music.path() / "latin\xe9.mp3";
  fs::copy_file(other, no_gbk);
  start();

  // Nothing that can play: nothing changes.
  EXPECT_FALSE(desktop::open_files(*ui, state,
                                   {(music.path() / "missing.mp3").string(), music.str(),
                                    no_gbk.string(), "ftp://host/x.mp3", ""}));
  EXPECT_TRUE(entries(u::kLocalList).empty());
  EXPECT_EQ(playback(), core::Playback::stopped);

  EXPECT_TRUE(desktop::open_files(*ui, state,
                                  {no_gbk.string(), "file://" + song.string(), other.string()}));
  EXPECT_EQ(entries(u::kLocalList), (std::vector<std::string>{"夜空 - 林", "other"}));
  EXPECT_EQ(paths(), (std::vector<std::string>{song.string(), other.string()}));
  EXPECT_EQ(number(u::kLocalList, Prop::current_index), 0);
  EXPECT_EQ(playback(), core::Playback::playing);
  EXPECT_EQ(utf8(ui->media_player(u::kMediaPlayer).file()), song.string());
  EXPECT_EQ(desktop::playback(*ui, state), desktop::Playback::playing);

  // Opened again (the desktop, MPRIS OpenUri): the entry there plays, no copy.
  EXPECT_TRUE(desktop::open_files(*ui, state, {other.string()}));
  EXPECT_EQ(entries(u::kLocalList), (std::vector<std::string>{"夜空 - 林", "other"}));
  EXPECT_EQ(number(u::kLocalList, Prop::current_index), 1);
  EXPECT_EQ(utf8(ui->media_player(u::kMediaPlayer).file()), other.string());
  ui->media_player(u::kMediaPlayer).close();
}

// Songs opened from outside the music folder come back with the session; the
// folder's own songs come back from its scan, not the session.
TEST_F(DesktopWindowTest, SongsFromOutsideTheMusicFolderAreRemembered) {
  TempDir music, elsewhere;
  make_mp3(music.path(), "inside.mp3", 1500);
  const fs::path outside = make_mp3(elsewhere.path(), "outside.mp3", 1500);
  start(music.str());
  ASSERT_TRUE(desktop::open_files(*ui, state, {outside.string()}));
  ui->media_player(u::kMediaPlayer).close();
  const desktop::KeyValues saved = desktop::current_session(*ui, state, 872);
  std::vector<std::string> remembered;
  for (const auto& [key, value] : saved)
    if (key == "local") remembered.push_back(value);
  EXPECT_EQ(remembered, std::vector<std::string>{outside.string()});

  ui->raise(u::kMenuRefresh, shell::kMenuSelected);
  ASSERT_EQ(entries(u::kLocalList), std::vector<std::string>{"inside"});
  desktop::restore_session(*ui, state, saved);
  EXPECT_EQ(entries(u::kLocalList), (std::vector<std::string>{"inside", "outside"}));
}

TEST_F(DesktopWindowTest, SessionPutsTheLocalTrackBackPausedWhereItWas) {
  TempDir music;
  const fs::path song = make_mp3(music.path(), "Tide - Mira.mp3", 4000);
  start();
  ASSERT_TRUE(desktop::open_files(*ui, state, {song.string()}));
  move_bar(u::kSeekBar, 2);
  const desktop::KeyValues saved = desktop::current_session(*ui, state, 872);
  EXPECT_EQ(desktop::value_of(saved, "track.source"), song.string());
  EXPECT_GE(desktop::number_of(saved, "track.position", 0), 2000);

  // As after a restart: nothing open, an empty list.
  ui->raise(u::kMenuClear, shell::kMenuSelected);
  ASSERT_TRUE(entries(u::kLocalList).empty());
  desktop::restore_session(*ui, state, saved);

  EXPECT_EQ(entries(u::kLocalList), (std::vector<std::string>{"Tide - Mira"}));
  EXPECT_EQ(number(u::kLocalList, Prop::current_index), 0);
  EXPECT_EQ(playback(), core::Playback::paused);
  EXPECT_EQ(caption(u::kNowPlayingLabel), "暂停播放：Tide - Mira");
  EXPECT_TRUE(visible(u::kPlayButton));
  EXPECT_FALSE(visible(u::kPauseButton));
  EXPECT_EQ(desktop::playback(*ui, state), desktop::Playback::paused);
  EXPECT_NEAR(static_cast<double>(ui->media_player(u::kMediaPlayer).position_ms()), 2000, 500);

  // The play button continues from there.
  click(u::kPlayButton);
  EXPECT_EQ(desktop::playback(*ui, state), desktop::Playback::playing);
  EXPECT_GE(ui->media_player(u::kMediaPlayer).position_ms(), 1500);
}

// The tray menu as Qt holds it (the one that ends in 退出; the window's own
// menus are menus too), and the captions of its items ("-" a separator).
QMenu* tray_menu() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* menu = qobject_cast<QMenu*>(w))
      if (!menu->actions().isEmpty() && menu->actions().back()->text() == QStringLiteral("退出"))
        return menu;
  return nullptr;
}

std::vector<std::string> captions(QMenu& menu) {
  std::vector<std::string> out;
  for (QAction* a : menu.actions()) out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  return out;
}

TEST_F(DesktopWindowTest, TrayTipAndMenuFollowWhatPlays) {
  TempDir music;
  const fs::path song = make_mp3(music.path(), "Tide - Mira.mp3", 3000);
  desktop::TrayItems tray(*ui, state);
  tray.add_first();
  start();
  tray.add_last();
  tray.update();
  QMenu* menu = tray_menu();
  ASSERT_NE(menu, nullptr);
  const std::string shown = desktop::window_shown(*ui) ? "隐藏窗口" : "显示窗口";
  // One language throughout; the lyric window's own items stand between the
  // player's and 退出.
  EXPECT_EQ(captions(*menu),
            (std::vector<std::string>{
                shown, "播放", "上一曲", "下一曲", "循环：列表", "随机播放：关", "解锁桌面歌词",
                "放大歌词字体", "缩小歌词字体", "隐藏桌面歌词", "关闭逐字填充", "隐藏歌词翻译",
                "歌词提前0.5秒", "歌词延后0.5秒", "设置…", "-", "退出"}));
  const std::string line = caption(u::kNowPlayingLabel);
  EXPECT_EQ(utf8(ui->tray_tip()), line.empty() ? "Tunewell" : "Tunewell\n" + line);

  ASSERT_TRUE(desktop::open_files(*ui, state, {song.string()}));
  tray.update();
  EXPECT_EQ(utf8(ui->tray_tip()), "Tunewell\n正在播放：Tide - Mira");
  EXPECT_EQ(captions(*menu)[1], "暂停");
  menu->actions()[1]->trigger();
  testing_support::process_events(50);
  EXPECT_EQ(desktop::playback(*ui, state), desktop::Playback::paused);
  EXPECT_EQ(playback(), core::Playback::paused);
  EXPECT_TRUE(visible(u::kPlayButton)) << "the window's buttons agree with the tray";
  tray.update();
  EXPECT_EQ(captions(*menu)[1], "播放");

  // The modes' items step them on; the core tells the menu.
  const std::vector<std::pair<std::string, core::Repeat>> repeats{
      {"循环：单曲", core::Repeat::track},
      {"循环：关闭", core::Repeat::none},
      {"循环：列表", core::Repeat::list}};
  for (const auto& [text, repeat] : repeats) {
    menu->actions()[4]->trigger();
    testing_support::process_events();  // the menu's items run from the loop
    tray.update();
    EXPECT_EQ(state.core.repeat(), repeat);
    EXPECT_EQ(captions(*menu)[4], text);
  }
  menu->actions()[5]->trigger();
  testing_support::process_events();
  tray.update();
  EXPECT_TRUE(state.core.shuffle());
  EXPECT_EQ(captions(*menu)[5], "随机播放：开");
}

// The preferences: addresses kept in the program's own file and used by the
// next request (the environment still wins), a wrong address refused with
// nothing saved, notifications turned off.
TEST_F(DesktopWindowTest, PreferencesKeepTheServicesAddressesAndNotifications) {
  start();
  unsetenv("TUNEWELL_CATALOGUE_BASE");
  unsetenv("TUNEWELL_KUWO_MOBILE_BASE");
  setenv("TUNEWELL_KUWO_WEB_BASE", "http://127.0.0.1:7", 1);
  EXPECT_EQ(platform::catalogue_base(), "http://127.0.0.1:8760") << "the default";
  EXPECT_TRUE(desktop::notifications_on()) << "on unless turned off";

  desktop::open_preferences(*ui, state);
  // Deleted once closed.
  QPointer<QDialog> dialog;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "preferences" && w->isVisible()) dialog = qobject_cast<QDialog*>(w);
  ASSERT_NE(dialog, nullptr);
  auto* catalogue = dialog->findChild<QLineEdit*>("catalogue.base");
  auto* charts = dialog->findChild<QLineEdit*>("charts.base");
  auto* lyrics = dialog->findChild<QLineEdit*>("lyrics.base");
  auto* notify = dialog->findChild<QCheckBox*>("notifications");
  auto* warning = dialog->findChild<QLabel*>("warning");
  auto* buttons = dialog->findChild<QDialogButtonBox*>();
  ASSERT_TRUE(catalogue && charts && lyrics && notify && warning && buttons);
  EXPECT_FALSE(charts->isEnabled()) << "an address from the environment is not editable";
  EXPECT_EQ(charts->text(), "http://127.0.0.1:7");

  const fs::path conf = home.path() / "tunewell.conf";
  const std::string before = testing_support::read_file(conf);
  catalogue->setText("ftp://elsewhere");
  buttons->button(QDialogButtonBox::Ok)->click();
  EXPECT_TRUE(dialog->isVisible()) << "a wrong address closed the window";
  EXPECT_FALSE(warning->text().isEmpty());
  EXPECT_EQ(testing_support::read_file(conf), before) << "a wrong address saved something";

  auto* font = dialog->findChild<QComboBox*>("lyric.font");
  auto* karaoke = dialog->findChild<QCheckBox*>("lyric.karaoke");
  ASSERT_TRUE(font && karaoke);
  ASSERT_TRUE(font->isEnabled()) << "no lyric controls to set";
  EXPECT_TRUE(karaoke->isChecked());
  font->setCurrentIndex(4);
  karaoke->setChecked(false);
  catalogue->setText(" http://127.0.0.1:9/ ");
  lyrics->setText("https://lyrics.example");
  notify->setChecked(false);
  buttons->button(QDialogButtonBox::Ok)->click();
  testing_support::process_events();
  EXPECT_TRUE(!dialog || !dialog->isVisible()) << "OK left the window open";
  EXPECT_EQ(platform::catalogue_base(), "http://127.0.0.1:9");
  EXPECT_EQ(platform::kuwo_mobile_base(), "https://lyrics.example");
  EXPECT_EQ(platform::kuwo_web_base(), "http://127.0.0.1:7") << "the environment wins";
  EXPECT_FALSE(desktop::notifications_on());
  EXPECT_FALSE(state.lyric_look.karaoke);
  EXPECT_EQ(state.lyric_controls->font_step(), 4);
  const std::string saved = testing_support::read_file(conf);
  EXPECT_NE(saved.find("catalogue.base=http://127.0.0.1:9/\n"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("charts.base"), std::string::npos) << "the environment's address was saved";
  setenv("TUNEWELL_CATALOGUE_BASE", "http://127.0.0.1:5", 1);
  EXPECT_EQ(platform::catalogue_base(), "http://127.0.0.1:5") << "the environment wins";
  unsetenv("TUNEWELL_CATALOGUE_BASE");
  unsetenv("TUNEWELL_KUWO_WEB_BASE");
}

// The window's own keys for its tabs and pages, pressed where the focus is:
// Ctrl+Tab and Ctrl+PageDown step the right-hand tabs on (wrapping),
// Ctrl+Shift+Tab and Ctrl+PageUp back; Ctrl+1 and Ctrl+2 show the left pages.
TEST_F(DesktopWindowTest, KeysSwitchTheTabsAndThePages) {
  start();
  desktop::Keyboard keyboard(*ui, state);
  keyboard.start();
  QWidget* window = desktop::main_window_widget();
  ASSERT_NE(window, nullptr);
  const auto press = [&](int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QWidget* focused = QApplication::focusWidget();
    QApplication::sendEvent(focused && focused->window() == window ? focused : window, &event);
  };
  struct Step {
    int key;
    Qt::KeyboardModifiers modifiers;
    long long tab;
    long long page;
  };
  const Step steps[] = {
      {Qt::Key_Tab, Qt::ControlModifier, 1, 0},
      {Qt::Key_PageDown, Qt::ControlModifier, 2, 0},
      {Qt::Key_Tab, Qt::ControlModifier, 3, 0},  // the lyric page
      {Qt::Key_Tab, Qt::ControlModifier, 0, 0},
      {Qt::Key_PageUp, Qt::ControlModifier, 3, 0},
      {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2, 0},
      {Qt::Key_2, Qt::ControlModifier, 2, 1},
      {Qt::Key_1, Qt::ControlModifier, 2, 0},
  };
  ui->set_number(u::kTabs, Prop::current_index, 0);
  for (const Step& s : steps) {
    press(s.key, s.modifiers);
    EXPECT_EQ(ui->number(u::kTabs, Prop::current_index), s.tab) << "key " << s.key;
    EXPECT_EQ(ui->number(u::kPages, Prop::current_index), s.page) << "key " << s.key;
  }
}

// Typing, a paste or an input method's text replaces the search box's hint,
// also when it comes before the hint could be selected.
TEST_F(DesktopWindowTest, WhatGoesIntoTheHintReplacesIt) {
  start();
  desktop::Keyboard keyboard(*ui, state);
  keyboard.start();
  QWidget* box = desktop::unit_widget(u::kSearchBox);
  ASSERT_NE(box, nullptr);
  QApplication::setActiveWindow(box->window());
  QApplication::clipboard()->setText(QStringLiteral("夜空"));
  QKeyEvent typed(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, QStringLiteral("K"));
  QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
  QInputMethodEvent composed;
  composed.setCommitString(QStringLiteral("歌"));
  struct Route {
    const char* what;
    QEvent* event;
    std::string text;
  };
  for (const Route& r : {Route{"typing", &typed, "K"}, Route{"a paste", &paste, "夜空"},
                         Route{"an input method", &composed, "歌"}}) {
    ui->set_text(u::kSearchBox, Prop::caption, testing_support::gbk("歌曲名或歌手名"));
    box->setFocus(Qt::MouseFocusReason);
    // No event is served between the focus and the text: the hint is not selected yet.
    QApplication::sendEvent(box, r.event);
    EXPECT_EQ(caption(u::kSearchBox), r.text) << r.what;
  }
}

// The queue's "从列表中删除" and the Delete key take the selected row out of
// the core's queue and the list alike.
TEST_F(DesktopWindowTest, QueueRowsAreTakenOutByTheMenuAndByDelete) {
  start();
  desktop::Keyboard keyboard(*ui, state);
  keyboard.start();
  for (const char* rid : {"1", "2", "3", "4"})
    catalogue::enqueue(*ui, state, {rid, rid, "", "", ""});
  ui->set_number(u::kPages, Prop::current_index, 1);
  ui->set_number(u::kQueueList, Prop::current_index, 1);
  ui->raise(u::kMenuRemoveQueued, shell::kMenuSelected);
  const auto rids = [&] {
    std::vector<std::string> out;
    for (const auto& track : state.core.queue()) out.push_back(track.rid);
    return out;
  };
  EXPECT_EQ(rids(), (std::vector<std::string>{"1", "3", "4"}));
  EXPECT_EQ(ui->row_count(u::kQueueList), 3);
  EXPECT_EQ(ui->cell(u::kQueueList, 1, 0), "3");

  QWidget* queue = desktop::unit_widget(u::kQueueList);
  ASSERT_NE(queue, nullptr);
  // The keyboard's: the queue has the focus, as a click or Tab gives it.
  QApplication::setActiveWindow(queue->window());
  queue->setFocus(Qt::TabFocusReason);
  testing_support::process_events();
  ASSERT_EQ(QApplication::focusWidget(), queue);
  ui->set_number(u::kQueueList, Prop::current_index, 0);
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(queue, &del);
  EXPECT_EQ(rids(), (std::vector<std::string>{"3", "4"}));
  EXPECT_EQ(ui->row_count(u::kQueueList), 2);
}

// A place remembered on a larger screen, or one that is gone, is brought back
// onto a screen: the window is never out of reach.
TEST_F(DesktopWindowTest, ARememberedPlaceBeyondTheScreensComesBackOntoOne) {
  start();
  QWidget* window = desktop::main_window_widget();
  ASSERT_NE(window, nullptr);
  for (const auto& [left, top] : std::vector<std::pair<std::string, std::string>>{
           {"50000", "40"}, {"-9000", "-9000"}, {"30", "70000"}}) {
    desktop::restore_session(*ui, state, {{"window.left", left}, {"window.top", top}});
    EXPECT_NE(QGuiApplication::screenAt(window->frameGeometry().center()), nullptr)
        << left << "," << top << " left the window at " << window->x() << "," << window->y();
  }
}

// A long queue (11,000 rows, over a megabyte) comes back whole; a session
// file too large to read is put aside, never overwritten by the next save.
TEST_F(DesktopWindowTest, ALongQueueComesBackAndAnUnreadableSessionIsKeptAside) {
  start();
  desktop::KeyValues written;
  for (int i = 0; i < 11000; ++i)
    written.emplace_back("queue",
                         std::to_string(i) + "\t歌曲 " + std::to_string(i) +
                             " - 歌手的名字（现场版）\t\t03:30\thttps://img.example/covers/large/" +
                             std::to_string(i) + ".jpg");
  const fs::path file = home.path() / "session.conf";
  testing_support::write_file(file, desktop::format_key_values(written));
  ASSERT_GT(fs::file_size(file), 1u << 20);
  const desktop::KeyValues read = desktop::read_session_file();
  EXPECT_EQ(read, written);
  desktop::restore_session(*ui, state, read);
  ASSERT_EQ(state.core.queue().size(), 11000u);
  EXPECT_EQ(state.core.queue().back().title, "歌曲 10999 - 歌手的名字（现场版）");

  fs::resize_file(file, desktop::kSessionFileLimit + 1);
  EXPECT_TRUE(desktop::read_session_file().empty());
  EXPECT_FALSE(fs::exists(file));
  ASSERT_TRUE(fs::exists(home.path() / "session.conf.bad"));
  EXPECT_EQ(fs::file_size(home.path() / "session.conf.bad"), desktop::kSessionFileLimit + 1);
}

TEST_F(DesktopWindowTest, DamagedSessionsPutBackOnlyWhatFits) {
  start();
  const std::vector<desktop::KeyValues> damaged = {
      {{"track.page", "1"}, {"track.row", "5"}},  // a queue row that is not there
      {{"track.page", "0"}, {"track.source", "/no/such/file.mp3"}},
      {{"track.page", "0"}, {"track.position", "x"}},  // no source at all
      {{"tab", "9"}, {"page", "-3"}, {"window.left", "-50000"}, {"window.top", "x"}},
      {{"queue", "only-one-cell"}},
  };
  for (const auto& session : damaged) desktop::restore_session(*ui, state, session);
  EXPECT_EQ(number(u::kTabs, Prop::current_index), 0);
  EXPECT_EQ(number(u::kPages, Prop::current_index), 0);
  EXPECT_EQ(ui->row_count(u::kQueueList), 1);
  EXPECT_EQ(ui->cell(u::kQueueList, 0, 0), "only-one-cell");
  EXPECT_TRUE(entries(u::kLocalList).empty());
  EXPECT_EQ(desktop::playback(*ui, state), desktop::Playback::stopped);
  EXPECT_EQ(playback(), core::Playback::stopped);
}

}  // namespace
}  // namespace player_test
