/*
 * Builds the program's dialogs on Qt widgets. Each dialog is created on the heap and made
 * application-modal and self-deleting by open_modal. It is shown without blocking and hands its
 * answer to the caller's callback from its finished signal, with an empty string for a cancel.
 * Texts and paths cross as GBK bytes through the qt_text helpers. Without a QApplication the
 * choosers answer empty at once and messages go to stderr as UTF-8. Only fatal_error blocks, in
 * exec().
 */
#include "shell/qt_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

#include "platform/environment.h"
#include "shell/qt_text.h"
#include "text/gbk.h"

namespace shell {
namespace {

QString from_u8(std::u8string_view s) {
  return qstring_from_u8(s);
}

// A folder chosen in the tree or typed into the path box: an existing folder,
// without a trailing "/" (the root keeps it).
QString clean_folder(const QString& typed) {
  // Trims the text, turns native separators into '/' and collapses doubled separators, '.' and
  // '..': " /tmp//music/ " becomes "/tmp/music".
  QString path = QDir::cleanPath(QDir::fromNativeSeparators(typed.trimmed()));
  if (path.isEmpty()) return {};
  // A leading '~' is replaced by the home folder, so "~/Music" names the Music folder under home.
  if (path.startsWith(QLatin1String("~"))) path.replace(0, 1, QDir::homePath());
  // A relative path resolves against the working directory; anything that is not an existing
  // folder gives an empty string, which callers treat as invalid.
  return QFileInfo(path).isDir() ? QFileInfo(path).absoluteFilePath() : QString();
}

// "*.mp3", or the Windows form "MP3 files|*.mp3|All|*.*", as Qt name filters.
QString qt_filter(const QString& filter) {
  if (filter.isEmpty()) return {};
  if (!filter.contains(QLatin1Char('|'))) return filter;
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList filters;
  // Parts are read as caption/pattern pairs, and an unpaired last part is dropped: "MP3
  // files|*.mp3;*.wav" becomes "MP3 files (*.mp3 *.wav)", because Qt separates patterns with
  // spaces.
  for (int i = 0; i + 1 < parts.size(); i += 2)
    filters << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(';', ' '));
  // Qt separates whole filters with ";;".
  return filters.join(QLatin1String(";;"));
}

// Opens `dialog` modal to the whole application, deleted once answered.
template <class Dialog>
Dialog* open_modal(Dialog* dialog) {
  // The dialog frees itself once closed, so callers keep no pointer to it.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::ApplicationModal);
  return dialog;
}

}  // namespace

void QtDialogs::choose_folder(std::string_view prompt, std::function<void(std::string)> done) {
  // Without a QApplication no widget can be made; the callback still runs, with an empty answer.
  if (!qApp) {
    done({});
    return;
  }
  auto* dialog = open_modal(new QDialog);
  dialog->setWindowTitle(from_u8(u8"浏览文件夹"));
  dialog->resize(420, 480);
  auto* layout = new QVBoxLayout(dialog);
  auto* label = new QLabel(qstring_from_gbk(prompt));
  label->setWordWrap(true);
  layout->addWidget(label);

  auto* model = new QFileSystemModel(dialog);
  // Only folders and drives are listed, never files or the "." and ".." entries.
  model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  model->setRootPath(QDir::rootPath());
  auto* tree = new QTreeView;
  tree->setModel(model);
  tree->setHeaderHidden(true);
  // Only the name column stays visible; the model's other columns are hidden.
  for (int c = 1; c < model->columnCount(); ++c) tree->hideColumn(c);
  // Opens at the user's music folder, or the home folder while there is none.
  QString start = qstring_from_gbk(platform::user_music_folder());
  // The music folder comes back as GBK bytes; when they name no existing folder, the home folder
  // is used.
  if (!QFileInfo(start).isDir()) start = QDir::homePath();
  const QModelIndex home = model->index(start);
  tree->setCurrentIndex(home);
  tree->scrollTo(home);
  tree->expand(home);
  layout->addWidget(tree, 1);

  auto* path_label = new QLabel(from_u8(u8"文件夹(&F):"));
  auto* path = new QLineEdit(start);
  path_label->setBuddy(path);
  layout->addWidget(path_label);
  layout->addWidget(path);
  auto* warning = new QLabel;
  warning->setStyleSheet(QStringLiteral("color: #C0392B;"));
  layout->addWidget(warning);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setText(from_u8(u8"确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(from_u8(u8"取消"));
  layout->addWidget(buttons);

  // Moving the selection in the tree overwrites the typed path; typing does not move the tree.
  QObject::connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, dialog,
                   [model, path](const QModelIndex& at) { path->setText(model->filePath(at)); });
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  // OK with a path that is not an existing folder keeps the dialog open and shows the warning
  // instead of accepting.
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog, path, warning] {
    if (clean_folder(path->text()).isEmpty()) {
      warning->setText(from_u8(u8"该文件夹不存在，请重新选择。"));
      return;
    }
    dialog->accept();
  });
  // finished fires for OK, Cancel and closing the window alike, so done receives either the
  // cleaned folder or an empty string.
  QObject::connect(dialog, &QDialog::finished, dialog, [path, done = std::move(done)](int result) {
    // The typed text is cleaned again here, so the answer is the absolute, slash-trimmed form that
    // passed the OK check.
    done(result == QDialog::Accepted ? gbk_from_qstring(clean_folder(path->text()))
                                     : std::string());
  });
  dialog->show();
}

void QtDialogs::open_file(std::string_view initial_folder, std::string_view filter,
                          std::function<void(std::string)> done) {
  if (!qApp) {
    done({});
    return;
  }
  auto* dialog =
      open_modal(new QFileDialog(nullptr, from_u8(u8"打开"), qstring_from_gbk(initial_folder),
                                 qt_filter(qstring_from_gbk(filter))));
  // Only one file that already exists can be chosen.
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  QObject::connect(
      dialog, &QDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        const QStringList chosen = dialog->selectedFiles();
        // Even an accepted dialog with no selection answers with an empty string.
        done(result == QDialog::Accepted && !chosen.isEmpty() ? gbk_from_qstring(chosen.first())
                                                              : std::string());
      });
  dialog->show();
}

namespace {

// The box as the program shows it: the text with Windows line breaks as Qt
// wants them, one OK button.
QMessageBox* make_box(std::string_view text, std::string_view title, platform::MessageIcon icon) {
  QMessageBox::Icon qt_icon = QMessageBox::NoIcon;
  // Only information and stop map to a Qt icon; any other value shows the box with no icon.
  if (icon == platform::MessageIcon::information) qt_icon = QMessageBox::Information;
  if (icon == platform::MessageIcon::stop) qt_icon = QMessageBox::Critical;
  QString shown = qstring_from_gbk(text);
  // CRLF line breaks become LF, so no stray carriage returns reach the label.
  shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  auto* box = new QMessageBox(qt_icon, qstring_from_gbk(title), shown, QMessageBox::Ok);
  box->button(QMessageBox::Ok)->setText(from_u8(u8"确定"));
  return box;
}

// Without a window system the text still reaches the user.
bool told_on_stderr(std::string_view text, std::string_view title) {
  // With a QApplication the caller shows a box instead; false tells it to go on.
  if (qApp) return false;
  // Both texts are converted from GBK to UTF-8 for the terminal, the title first.
  std::fprintf(stderr, "%s\n%s\n", text::gbk_to_utf8(title).c_str(),
               text::gbk_to_utf8(text).c_str());
  return true;
}

}  // namespace

void QtDialogs::message_box(std::string_view text, std::string_view title,
                            platform::MessageIcon icon) {
  if (told_on_stderr(text, title)) return;
  // Returns while the box is still on screen; the box deletes itself when closed.
  open_modal(make_box(text, title, icon))->show();
}

void QtDialogs::fatal_error(std::string_view text, std::string_view title) {
  if (told_on_stderr(text, title)) return;
  // The program ends once this is read: waiting here holds nothing that
  // could still run.
  std::unique_ptr<QMessageBox> box(make_box(text, title, platform::MessageIcon::stop));
  // exec runs a local loop until the box is closed; the unique_ptr then deletes the box, because
  // this box was not opened through open_modal.
  box->exec();
}

}  // namespace shell
