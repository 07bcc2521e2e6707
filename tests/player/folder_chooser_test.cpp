// The local list's choosers through the program's real Qt dialogs: a cancelled
// folder chooser (folder picture, popup item, play on an empty list) and a
// cancelled file chooser change nothing; a chosen folder is remembered in GBK
// and scanned.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>

#include "media/media_player.h"
#include "player_window.h"
#include "program/windows.h"
#include "shell/application.h"
#include "shell/qt_dialogs.h"
#include "support/app_environment.h"

namespace player_test {
namespace {

namespace fs = std::filesystem;
namespace u = shell::units;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// What the "user" does with the next dialog that opens.
using Act = std::function<void(QWidget*)>;

void press_escape(QWidget* dialog) {
  QTest::keyClick(dialog, Qt::Key_Escape);
  if (dialog->isVisible()) static_cast<QDialog*>(dialog)->reject();  // never wait for ever
}

// Types `path` into the folder chooser's path box and presses its OK button.
Act type_folder(const std::string& path) {
  return [path](QWidget* dialog) {
    auto* edit = dialog->findChild<QLineEdit*>();
    QPushButton* ok = nullptr;
    for (auto* box : dialog->findChildren<QDialogButtonBox*>())
      if (!ok) ok = box->button(QDialogButtonBox::Ok);
    if (edit && ok) {
      edit->setText(QString::fromStdString(path));
      ok->click();
    }
    if (dialog->isVisible()) static_cast<QDialog*>(dialog)->reject();
  };
}

// Types `file` into the open-file dialog's name box and confirms it.
Act type_file(const std::string& file) {
  return [file](QWidget* dialog) {
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
      name->setText(QString::fromStdString(file));
    static_cast<QDialog*>(dialog)->accept();
    if (dialog->isVisible()) static_cast<QDialog*>(dialog)->reject();
  };
}

class FolderChooserTest : public PlayerWindowTest {
 protected:
  FolderChooserTest() {
    ui = std::make_unique<shell::Runtime>(qt_dialogs_);
    shell::add_program_windows(*ui);
    poll_.setInterval(20);
    QObject::connect(&poll_, &QTimer::timeout, [this] { act_on_dialog(); });
    poll_.start();
  }
  ~FolderChooserTest() override {
    poll_.stop();
    ui.reset();
  }

  // Every dialog that opens is recorded; it gets the next queued act, or Esc.
  void act_on_dialog() {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog || !dialog->isVisible() || dialog->property("answered").toBool()) return;
    dialog->setProperty("answered", true);
    const bool chooser = dialog->findChild<QTreeView*>() && !qobject_cast<QFileDialog*>(dialog);
    seen.push_back(chooser                              ? "folder chooser"
                   : qobject_cast<QFileDialog*>(dialog) ? "file dialog"
                                                        : "other");
    Act act = acts.empty() ? Act(press_escape) : acts.front();
    if (!acts.empty()) acts.pop_front();
    act(dialog);
  }

  fs::path ini_path() const { return home.path() / "列表.ini"; }

  // Raises `event` on `unit` as the user would; a dialog it opens shows at
  // once, and this returns once the "user" has answered it and the answer
  // has been taken.
  void act(shell::UnitRef unit, shell::EventId event) {
    ui->raise(unit, event);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (QApplication::activeModalWidget()) {
      ASSERT_LT(std::chrono::steady_clock::now(), limit) << "a dialog stayed open";
      testing_support::process_events(10);
    }
    testing_support::settle();
  }

  std::deque<Act> acts;
  std::vector<std::string> seen;

 private:
  shell::QtDialogs qt_dialogs_;
  QTimer poll_;
};

TEST_F(FolderChooserTest, CancelWithAFolderRememberedChangesNothing) {
  TempDir music;
  write_file(music.path() / "one.mp3", "x");
  const std::string settings = gbk("[列表]\r\n列表1=" + music.str() + "\r\n");
  write_file(ini_path(), settings);
  start();
  ASSERT_EQ(entries(u::kLocalList), std::vector<std::string>{"one"});

  act(u::kBrowseFolder, shell::kLeftUp);
  act(u::kMenuAddFolder, shell::kMenuSelected);
  EXPECT_EQ(seen, (std::vector<std::string>{"folder chooser", "folder chooser"}))
      << "a cancel shows no message";
  EXPECT_EQ(read_file(ini_path()), settings) << "byte for byte";
  EXPECT_EQ(entries(u::kLocalList), std::vector<std::string>{"one"});
  EXPECT_EQ(paths(), std::vector<std::string>{music.str() + "/one.mp3"});

  // Play on the emptied list asks for a folder; a cancel leaves the player alone.
  act(u::kMenuClear, shell::kMenuSelected);
  const core::Playback state_before = playback();
  act(u::kPlayButton, shell::kButtonClicked);
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen.back(), "folder chooser");
  EXPECT_EQ(read_file(ini_path()), settings);
  EXPECT_TRUE(entries(u::kLocalList).empty());
  EXPECT_EQ(ui->media_player(u::kMediaPlayer).file(), "") << "nothing opened";
  EXPECT_EQ(playback(), state_before);
}

TEST_F(FolderChooserTest, CancelWithNoneRememberedWritesNothing) {
  start();
  act(u::kBrowseFolder, shell::kLeftUp);
  act(u::kMenuAddFolder, shell::kMenuSelected);
  act(u::kPlayButton, shell::kButtonClicked);
  EXPECT_EQ(seen, (std::vector<std::string>{"folder chooser", "folder chooser", "folder chooser"}));
  EXPECT_FALSE(fs::exists(ini_path()));
  EXPECT_TRUE(entries(u::kLocalList).empty());
  EXPECT_TRUE(paths().empty());
}

TEST_F(FolderChooserTest, AddSongCancelledAfterAChoiceAddsNothing) {
  TempDir music;
  write_file(music.path() / "歌.mp3", "x");
  start();
  acts = {type_file((music.path() / "歌.mp3").string())};
  act(u::kMenuAddSong, shell::kMenuSelected);
  ASSERT_EQ(entries(u::kLocalList), std::vector<std::string>{"歌"});
  act(u::kMenuAddSong, shell::kMenuSelected);  // Esc this time
  EXPECT_EQ(seen, (std::vector<std::string>{"file dialog", "file dialog"}));
  EXPECT_EQ(entries(u::kLocalList), std::vector<std::string>{"歌"});
  EXPECT_EQ(paths(), std::vector<std::string>{music.str() + "/歌.mp3"});
}

TEST_F(FolderChooserTest, AChosenFolderIsRememberedInGbkAndScanned) {
  TempDir music;
  const fs::path folder = music.path() / "本地 音乐";
  for (const char* n : {"10.mp3", "2.mp3", "1.mp3"}) write_file(folder / n, "x");
  start();
  acts = {type_folder(folder.string())};
  act(u::kBrowseFolder, shell::kLeftUp);
  EXPECT_EQ(seen, std::vector<std::string>{"folder chooser"});
  EXPECT_EQ(read_file(ini_path()), gbk("[列表]\r\n列表1=" + folder.string() + "\r\n"));
  EXPECT_EQ(entries(u::kLocalList), (std::vector<std::string>{"1", "2", "10"}));
  EXPECT_EQ(paths().front(), folder.string() + "/1.mp3");
}

}  // namespace
}  // namespace player_test
