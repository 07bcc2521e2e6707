// The program's Qt dialogs, answered by a "user" that acts on the open dialog:
// the folder chooser (prompt shown, typed path, no trailing "/", a missing
// folder refused, cancel), the open-file dialog and the message box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <optional>

#include "net/scoped_env.h"
#include "qt_test_support.h"
#include "shell/gbk_text.h"
#include "shell/qt_dialogs.h"
#include "support/temp_dir.h"
#include "text/gbk.h"

namespace {

using shell::gbk;

// Acts on the modal dialog once it is up.
void when_dialog_opens(std::function<void(QWidget*)> act) {
  // The timer has no parent. It is freed by deleteLater once it has fired.
  auto* poll = new QTimer;
  poll->setInterval(20);
  // It polls every 20 ms, because the dialog appears only after the event loop has run.
  QObject::connect(poll, &QTimer::timeout, [poll, act] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog || !dialog->isVisible()) return;
    // Stopping before act runs means the action fires once, even if act itself spins events.
    poll->stop();
    poll->deleteLater();
    act(dialog);
  });
  poll->start();
}

QPushButton* ok_button(QWidget* dialog) {
  for (auto* box : dialog->findChildren<QDialogButtonBox*>())
    if (QPushButton* b = box->button(QDialogButtonBox::Ok)) return b;
  return nullptr;
}

// Types into the folder chooser's path box and presses OK; a dialog that is
// not the chooser is closed, so that no test waits for ever.
void type_and_confirm(QWidget* dialog, const QString& path) {
  auto* edit = dialog->findChild<QLineEdit*>();
  QPushButton* ok = ok_button(dialog);
  if (!edit || !ok) {
    ADD_FAILURE() << "not the folder chooser";
    static_cast<QDialog*>(dialog)->reject();
    return;
  }
  edit->setText(path);
  ok->click();
}

class DialogsTest : public testing::Test {
 protected:
  void SetUp() override { shell_test::ensure_application(); }
  // What the dialog answers once the "user" has acted on it.
  std::string answer_of(const std::function<void(std::function<void(std::string)>)>& open) {
    std::optional<std::string> answer;
    // The callback only stores the answer, which the dialog delivers later from the event loop.
    open([&answer](std::string given) { answer = std::move(given); });
    // No answer may exist yet: opening must return at once instead of blocking on the dialog.
    EXPECT_FALSE(answer.has_value()) << "answered before anyone saw it";
    EXPECT_TRUE(shell_test::wait_until([&answer] { return answer.has_value(); }))
        << "the dialog never answered";
    // "(none)" tells a dialog that never answered apart from one that answered empty.
    return answer.value_or("(none)");
  }
  std::string choose_folder(std::string_view prompt) {
    return answer_of([&](auto done) { dialogs_.choose_folder(prompt, std::move(done)); });
  }
  std::string open_file(std::string_view folder, std::string_view filter) {
    return answer_of([&](auto done) { dialogs_.open_file(folder, filter, std::move(done)); });
  }
  shell::QtDialogs dialogs_;
  testing_support::TempDir temp_;
};

TEST_F(DialogsTest, FolderChooserShowsThePromptAndAnswersTheTypedFolderWithoutTrailingSlash) {
  const std::filesystem::path music = temp_.path() / "音乐";
  std::filesystem::create_directories(music);
  struct Case {
    std::string typed;   // UTF-8
    std::string answer;  // UTF-8
  };
  const Case cases[] = {
      {music.string() + "/", music.string()}, {music.string() + "//", music.string()}, {"/", "/"}};
  for (const Case& c : cases) {
    QString prompt_seen;
    when_dialog_opens([&](QWidget* dialog) {
      for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->text().endsWith(QStringLiteral(":")) && label->buddy() == nullptr)
          prompt_seen = label->text();
      type_and_confirm(dialog, QString::fromStdString(c.typed));
    });
    const std::string chosen = choose_folder(gbk(u8"请选择MP3存放文件夹:"));
    // The prompt goes in as GBK and the answer comes back as GBK, so both are converted before
    // comparing with UTF-8.
    EXPECT_EQ(text::gbk_to_utf8(chosen), c.answer) << c.typed;
    EXPECT_EQ(prompt_seen, QString::fromUtf8("请选择MP3存放文件夹:"));
  }
}

TEST_F(DialogsTest, FolderChooserRefusesAMissingFolderAndCancelAnswersEmpty) {
  bool stayed_open = false;
  when_dialog_opens([&](QWidget* dialog) {
    type_and_confirm(dialog, QStringLiteral("/no/such/folder/here"));
    // A missing folder must leave the chooser open after OK. The test then cancels it, which must
    // answer "".
    stayed_open = dialog->isVisible();
    if (dialog->isVisible()) static_cast<QDialog*>(dialog)->reject();
  });
  EXPECT_EQ(choose_folder("x"), "");
  EXPECT_TRUE(stayed_open);
}

TEST_F(DialogsTest, FolderChooserOpensAtTheUserMusicFolderElseAtHome) {
  // A home of the test's own whose user-dirs.dirs names the music folder.
  const std::filesystem::path home = temp_.path() / "home";
  const std::filesystem::path music = home / "音乐";
  // user-dirs.dirs names the music folder through $HOME, so pointing HOME at the temporary folder
  // decides where it is.
  testing_support::write_file(home / ".config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/音乐\"\n");
  net_tests::ScopedEnv home_env("HOME", home.string());
  // XDG_CONFIG_HOME is unset so that the configuration is read from HOME's .config.
  net_tests::ScopedEnv config_env("XDG_CONFIG_HOME", std::nullopt);
  struct Case {
    bool music_exists;
    std::filesystem::path shown;
  };
  for (const Case& c : {Case{true, music}, Case{false, home}}) {
    if (c.music_exists) std::filesystem::create_directories(music);
    // The second case removes the folder the first made, so the chooser must fall back to HOME.
    if (!c.music_exists) std::filesystem::remove(music);
    QString shown;
    when_dialog_opens([&](QWidget* dialog) {
      if (auto* edit = dialog->findChild<QLineEdit*>()) shown = edit->text();
      static_cast<QDialog*>(dialog)->reject();
    });
    EXPECT_EQ(choose_folder("x"), "");
    EXPECT_EQ(shown.toStdString(), c.shown.string()) << "music folder there: " << c.music_exists;
  }
}

TEST_F(DialogsTest, OpenFileAnswersTheChosenFileAndEmptyOnCancel) {
  const std::filesystem::path song = temp_.path() / "晴天.mp3";
  testing_support::write_file(song, "ID3");
  when_dialog_opens([&](QWidget* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    if (!files) {
      ADD_FAILURE() << "not a file dialog";
      static_cast<QDialog*>(dialog)->reject();
      return;
    }
    EXPECT_EQ(files->directory().absolutePath(), QString::fromStdString(temp_.str()));
    EXPECT_TRUE(files->nameFilters().join(QLatin1Char(' ')).contains(QLatin1String("*.mp3")));
    // Typed into the file name box, as a user would.
    auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    EXPECT_NE(name, nullptr);
    if (name) name->setText(QString::fromStdString(song.string()));
    static_cast<QDialog*>(files)->accept();
    if (files->isVisible()) files->reject();  // never leave the test waiting
  });
  const std::string chosen = open_file(text::utf8_to_gbk(temp_.str()), "*.mp3");
  EXPECT_EQ(text::gbk_to_utf8(chosen), song.string());

  // The second dialog is cancelled at once and must answer "".
  when_dialog_opens([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
  EXPECT_EQ(open_file(text::utf8_to_gbk(temp_.str()), "*.mp3"), "");
}

TEST_F(DialogsTest, MessageBoxShowsTextAndTitleWithOneOkButton) {
  QString text, title;
  int buttons = 0;
  when_dialog_opens([&](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    if (!box) {
      ADD_FAILURE() << "not a message box";
      static_cast<QDialog*>(dialog)->reject();
      return;
    }
    text = box->text();
    title = box->windowTitle();
    buttons = static_cast<int>(box->buttons().size());
    box->button(QMessageBox::Ok)->click();
  });
  dialogs_.message_box(gbk(u8"您所选择的文件夹未包含mp3格式音乐，请重试！\r\n第二行"),
                       gbk(u8"请选择音乐文件夹"), platform::MessageIcon::information);
  // The box shows without holding the caller; the user answers it later.
  EXPECT_EQ(buttons, 0);
  EXPECT_TRUE(shell_test::wait_until([&buttons] { return buttons != 0; }));
  // The "\r\n" passed in must show as a single "\n".
  EXPECT_EQ(text, QString::fromUtf8("您所选择的文件夹未包含mp3格式音乐，请重试！\n第二行"));
  EXPECT_EQ(title, QString::fromUtf8("请选择音乐文件夹"));
  EXPECT_EQ(buttons, 1);
}

}  // namespace
