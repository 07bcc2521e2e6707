/*
 * Builds the preferences dialog and the top bar's right-click menu that opens it.
 * install_top_bar_menu puts one application-wide event filter in place, and its menu calls
 * open_preferences. open_preferences keeps at most one dialog alive through a static QPointer and
 * brings it forward when called again. The dialog fills its fields from the program settings file,
 * the environment, the shell's music folder and the program state's lyric look. OK checks the
 * addresses, then writes the settings and the notification choice, and only when both succeed does
 * it apply the lyric changes and close.
 */
#include "desktop/preferences.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdlib>
#include <vector>

#include "desktop/main_window.h"
#include "desktop/notifications.h"
#include "platform/environment.h"
#include "platform/settings_file.h"
#include "player/local_list.h"
#include "program/lyric_controls.h"
#include "program/settings.h"
#include "program/units.h"
#include "text/ascii.h"
#include "text/gbk.h"

namespace desktop {
namespace {

// Qt's fromUtf8 takes char, so the char8_t literals of this file go through this cast to become
// QStrings.
QString u8(const char8_t* text) {
  return QString::fromUtf8(reinterpret_cast<const char*>(text));
}

// `edit` stays null until the dialog's loop creates the line edit for the row; `base` is a
// reference, so the service bases must outlive the rows.
struct AddressRow {
  const platform::ServiceBase& base;
  const char8_t* label;
  QLineEdit* edit = nullptr;
};

// The shell gives the folder in GBK; an empty result shows the placeholder label instead of an
// empty field.
QString music_folder_text() {
  const std::string folder = text::gbk_to_utf8(shell::read_music_folder());
  return folder.empty() ? u8(u8"（未选择）") : QString::fromStdString(folder);
}

// Calls `refresh` whenever the window becomes active again (after the folder
// chooser it opened, say).
class Refresher final : public QObject {
 public:
  explicit Refresher(std::function<void()> refresh) : refresh_(std::move(refresh)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    // Returns false so the activation still reaches the window; the filter only observes.
    if (e->type() == QEvent::WindowActivate) refresh_();
    return false;
  }

 private:
  std::function<void()> refresh_;
};

// A right click on the top bar (not in the search box) offers the preferences.
class TopBarMenu final : public QObject {
 public:
  TopBarMenu(shell::Runtime& ui, shell::ProgramState& state) : ui_(ui), state_(state) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::MouseButtonRelease) return false;
    auto* mouse = static_cast<QMouseEvent*>(e);
    auto* widget = qobject_cast<QWidget*>(watched);
    QWidget* bar = unit_widget(shell::units::kTopBar);
    // Passes on anything but a right-button release on the bar or one of its children, and also
    // passes on releases over a line edit, which keep their own menu.
    if (mouse->button() != Qt::RightButton || !widget || !bar || qobject_cast<QLineEdit*>(widget) ||
        (widget != bar && !bar->isAncestorOf(widget)))
      return false;
    // Parented to the bar and deleted when closed, so each right click builds a fresh menu without
    // piling up old ones.
    auto* menu = new QMenu(bar);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(u8(u8"设置(&S)…"), menu, [this] { open_preferences(ui_, state_); });
    menu->popup(mouse->globalPosition().toPoint());
    // Consuming the release keeps the widget under the mouse from also handling it.
    return true;
  }

 private:
  shell::Runtime& ui_;
  shell::ProgramState& state_;
};

}  // namespace

void install_top_bar_menu(shell::Runtime& ui, shell::ProgramState& state) {
  static TopBarMenu* filter = nullptr;
  // Installs only once; later calls do nothing, even with another `ui` or `state`.
  if (filter) return;
  filter = new TopBarMenu(ui, state);
  // Owned by the application object, so it lives as long as the event loop it filters.
  filter->setParent(qApp);
  qApp->installEventFilter(filter);
}

void open_preferences(shell::Runtime& ui, shell::ProgramState& state) {
  // Becomes null when the dialog deletes itself on close, so the next call builds a new one with
  // fresh values.
  static QPointer<QDialog> open;
  if (open) {
    open->show();
    open->raise();
    open->activateWindow();
    return;
  }
  auto* dialog = new QDialog;
  open = dialog;
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setObjectName(QStringLiteral("preferences"));
  dialog->setWindowTitle(u8(u8"设置"));
  // Room for a whole address at a glance.
  dialog->setMinimumWidth(520);
  auto* layout = new QVBoxLayout(dialog);
  auto* form = new QFormLayout;
  layout->addLayout(form);

  // Shared so that the OK handler, which may run several times while validation fails, still
  // reaches the rows after this function returns.
  auto rows = std::make_shared<std::vector<AddressRow>>(
      std::vector<AddressRow>{{platform::kCatalogueBase, u8"曲库服务地址(&C):"},
                              {platform::kKuwoWebBase, u8"榜单服务地址(&B):"},
                              {platform::kKuwoMobileBase, u8"歌词服务地址(&L):"}});
  const platform::SettingsFile settings = platform::SettingsFile::program_settings();
  for (AddressRow& row : *rows) {
    row.edit = new QLineEdit;
    row.edit->setObjectName(QString::fromLatin1(row.base.key));
    row.edit->setPlaceholderText(QString::fromLatin1(row.base.fallback));
    row.edit->setText(QString::fromStdString(settings.text(row.base.key).value_or("")));
    // A non-empty environment value replaces the saved text and disables the edit; disabled rows
    // are skipped by both the check and the save on OK.
    if (const char* v = std::getenv(row.base.variable); v && *v) {
      // The environment decides this run's address: shown, not editable.
      row.edit->setText(QString::fromLocal8Bit(v));
      row.edit->setEnabled(false);
      row.edit->setToolTip(u8(u8"由环境变量 %1 决定").arg(QString::fromLatin1(row.base.variable)));
    }
    form->addRow(u8(row.label), row.edit);
  }

  auto* folder = new QLabel(music_folder_text());
  folder->setObjectName(QStringLiteral("music.folder"));
  folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* change = new QPushButton(u8(u8"更改(&F)…"));
  auto* folder_row = new QHBoxLayout;
  folder_row->addWidget(folder, 1);
  folder_row->addWidget(change);
  form->addRow(u8(u8"下载文件夹:"), folder_row);
  QObject::connect(change, &QPushButton::clicked, dialog,
                   [&ui, &state] { player::choose_folder(ui, state); });
  // Choosing a folder can change it while the dialog is open, so the label is read again each time
  // the dialog is activated.
  auto* refresher = new Refresher([folder] { folder->setText(music_folder_text()); });
  refresher->setParent(dialog);
  dialog->installEventFilter(refresher);

  // The desktop lyric's look, as its tray items set it.
  auto* font = new QComboBox;
  font->setObjectName(QStringLiteral("lyric.font"));
  // The combo's index follows the order of kLyricFontSizes, and font_step() is used directly as an
  // index into it.
  for (const int pixels : shell::kLyricFontSizes) font->addItem(u8(u8"%1 像素").arg(pixels));
  auto* karaoke = new QCheckBox(u8(u8"逐字填充当前歌词(&K)"));
  karaoke->setObjectName(QStringLiteral("lyric.karaoke"));
  auto* translation = new QCheckBox(u8(u8"显示歌词翻译(&T)"));
  translation->setObjectName(QStringLiteral("lyric.translation"));
  shell::LyricControls* lyric = state.lyric_controls;
  // Without lyric controls the current look cannot be changed, so its fields are shown disabled.
  if (lyric) {
    font->setCurrentIndex(lyric->font_step());
    karaoke->setChecked(state.lyric_look.karaoke);
    translation->setChecked(state.lyric_look.translation);
  } else {
    font->setEnabled(false);
    karaoke->setEnabled(false);
    translation->setEnabled(false);
  }
  form->addRow(u8(u8"桌面歌词字号(&S):"), font);
  form->addRow(QString(), karaoke);
  form->addRow(QString(), translation);

  auto* notify = new QCheckBox(u8(u8"切换曲目时显示通知(&N)"));
  notify->setObjectName(QStringLiteral("notifications"));
  notify->setChecked(notifications_on());
  form->addRow(QString(), notify);

  auto* warning = new QLabel;
  warning->setObjectName(QStringLiteral("warning"));
  warning->setStyleSheet(QStringLiteral("color: #C0392B;"));
  layout->addWidget(warning);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setText(u8(u8"确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(u8(u8"取消"));
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog,
                   [&state, dialog, rows, notify, warning, font, karaoke, translation] {
                     // An empty address passes and is saved as empty, so the placeholder's
                     // fallback shows again; any other enabled text must be a web URL, or the
                     // dialog stays open with the warning and focus on that edit.
                     for (const AddressRow& row : *rows) {
                       const std::string typed = row.edit->text().trimmed().toStdString();
                       if (row.edit->isEnabled() && !typed.empty() && !text::is_web_url(typed)) {
                         warning->setText(u8(u8"地址须以 http:// 或 https:// 开头。"));
                         row.edit->setFocus();
                         return;
                       }
                     }
                     platform::SettingsFile file = platform::SettingsFile::program_settings();
                     bool saved = true;
                     for (const AddressRow& row : *rows)
                       if (row.edit->isEnabled())
                         saved &=
                             file.set_text(row.base.key, row.edit->text().trimmed().toStdString());
                     saved &= set_notifications_on(notify->isChecked());
                     // A failed save leaves the dialog open and the lyric look untouched.
                     if (!saved) {
                       warning->setText(u8(u8"设置无法保存。"));
                       return;
                     }
                     if (shell::LyricControls* lyric = state.lyric_controls) {
                       // Steps by the difference: with font_step() at 1 and index 3 chosen,
                       // step_font(2).
                       lyric->step_font(font->currentIndex() - lyric->font_step());
                       // Called only when the box differs from the state, so an unchanged look
                       // triggers no call.
                       if (karaoke->isChecked() != state.lyric_look.karaoke)
                         lyric->set_karaoke(karaoke->isChecked());
                       if (translation->isChecked() != state.lyric_look.translation)
                         lyric->set_translation(translation->isChecked());
                     }
                     dialog->accept();
                   });
  dialog->show();
}

}  // namespace desktop
