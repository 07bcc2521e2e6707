#include "desktop/notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <QWidget>

#include "desktop/controls.h"
#include "desktop/main_window.h"
#include "desktop/now_playing.h"
#include "platform/settings_file.h"

namespace desktop {
namespace {

constexpr char kKey[] = "notifications";
// A new track's cover comes a moment after the track: the notice waits for
// it this long, and so a quick run of skips gives one notice, not a burst.
constexpr int kSettleMs = 600;

}  // namespace

bool notifications_on() {
  return platform::SettingsFile::program_settings().number(kKey, 1, 0, 1) == 1;
}

bool set_notifications_on(bool on) {
  return platform::SettingsFile::program_settings().set_number(kKey, on ? 1 : 0);
}

struct TrackNotifier::Impl {
  Impl(shell::Runtime& u, shell::ProgramState& s) : ui(u), state(s) {}

  shell::Runtime& ui;
  shell::ProgramState& state;
  int listener = 0;
  std::string track;  // the track told last (or skipped), by its medium and title
  uint shown_id = 0;  // the notice on screen, which the next replaces
  QTimer settle;

  void changed() {
    const core::NowPlaying& now = state.core.now();
    if (now.playback != core::Playback::playing) return;
    const std::string key = now.uri + '\n' + now.title;
    if (key == track) return;
    track = key;
    settle.start(kSettleMs);
  }

  void tell() {
    if (playback(ui, state) != Playback::playing || !notifications_on()) return;
    const QWidget* window = main_window_widget();
    if (window && window->isVisible() && window->isActiveWindow()) return;
    const NowPlaying now = now_playing(ui, state.core);
    QStringList artists;
    for (const std::string& a : now.artists) artists << QString::fromStdString(a);
    QVariantMap hints{{"desktop-entry", QStringLiteral("org.tunewell.tunewell")},
                      {"category", QStringLiteral("x-gnome.music")},
                      {"transient", true}};
    const std::string cover = cover_file_url(now.cover);
    if (!cover.empty())
      hints.insert("image-path", QUrl(QString::fromStdString(cover)).toLocalFile());
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications",
                                                       "/org/freedesktop/Notifications",
                                                       "org.freedesktop.Notifications", "Notify");
    call << QStringLiteral("Tunewell") << shown_id << QStringLiteral("tunewell")
         << QString::fromStdString(now.title) << artists.join(QStringLiteral(", ")) << QStringList()
         << hints << -1;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), &settle);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &settle,
                     [this](QDBusPendingCallWatcher* w) {
                       w->deleteLater();
                       const QDBusPendingReply<uint> reply = *w;
                       // No notification service: nothing to replace next time.
                       shown_id = reply.isError() ? 0 : reply.value();
                     });
  }
};

TrackNotifier::TrackNotifier(shell::Runtime& ui, shell::ProgramState& state)
    : impl_(std::make_unique<Impl>(ui, state)) {
  impl_->settle.setSingleShot(true);
  QObject::connect(&impl_->settle, &QTimer::timeout, [this] { impl_->tell(); });
}

TrackNotifier::~TrackNotifier() {
  if (impl_->listener) impl_->state.core.unlisten(impl_->listener);
}

void TrackNotifier::start() {
  // The track the session brought back was not started by the user now.
  const core::NowPlaying& now = impl_->state.core.now();
  impl_->track = now.uri + '\n' + now.title;
  impl_->listener = impl_->state.core.listen([this] { impl_->changed(); });
}

}  // namespace desktop
