#include "desktop/portal_dialogs.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QWindow>
#include <utility>

#include "platform/environment.h"
#include "platform/files.h"
#include "text/disk_names.h"
#include "text/gbk.h"

namespace desktop {

// The filters option of OpenFile, a(sa(us)): a name and its patterns, each a
// kind (0: glob) and the pattern.
struct FilterPattern {
  uint kind = 0;
  QString pattern;
};
struct PortalFilter {
  QString name;
  QList<FilterPattern> patterns;
};

QDBusArgument& operator<<(QDBusArgument& out, const FilterPattern& p) {
  out.beginStructure();
  out << p.kind << p.pattern;
  out.endStructure();
  return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, FilterPattern& p) {
  in.beginStructure();
  in >> p.kind >> p.pattern;
  in.endStructure();
  return in;
}
QDBusArgument& operator<<(QDBusArgument& out, const PortalFilter& f) {
  out.beginStructure();
  out << f.name << f.patterns;
  out.endStructure();
  return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, PortalFilter& f) {
  in.beginStructure();
  in >> f.name >> f.patterns;
  in.endStructure();
  return in;
}

}  // namespace desktop

Q_DECLARE_METATYPE(desktop::FilterPattern)
Q_DECLARE_METATYPE(desktop::PortalFilter)

namespace desktop {
namespace {

constexpr char kPortalService[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kFileChooser[] = "org.freedesktop.portal.FileChooser";
constexpr char kRequest[] = "org.freedesktop.portal.Request";
// Answering the call only hands back a request; the user's answer comes later
// as a signal. A portal that does not even take the call within this is not there.
constexpr int kCallTimeoutMs = 5000;

QString from_gbk(std::string_view gbk) {
  return QString::fromStdString(text::gbk_to_utf8(gbk));
}

// Paths keep the names the disk has, also those GBK cannot spell.
QString path_from_gbk(std::string_view gbk) {
  return QFile::decodeName(QByteArray::fromStdString(platform::disk_path(gbk)));
}

std::string gbk_path(const QString& path) {
  return text::name_from_disk(QFile::encodeName(path).toStdString());
}

QList<FilterPattern> globs(const QString& list) {
  QList<FilterPattern> patterns;
  for (const QString& glob : list.split(QLatin1Char(';'), Qt::SkipEmptyParts))
    patterns.append({0, glob.trimmed()});
  return patterns;
}

// "*.mp3", or the form "MP3 files|*.mp3;*.MP3|All|*.*", as the portal's filters.
QList<PortalFilter> portal_filters(const QString& filter) {
  QList<PortalFilter> filters;
  if (filter.isEmpty()) return filters;
  const QStringList parts = filter.split(QLatin1Char('|'));
  if (parts.size() == 1) {
    filters.append({filter, globs(filter)});
    return filters;
  }
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    filters.append({parts[i], globs(parts[i + 1])});
  return filters;
}

void register_filter_types() {
  static const bool registered = [] {
    qDBusRegisterMetaType<FilterPattern>();
    qDBusRegisterMetaType<QList<FilterPattern>>();
    qDBusRegisterMetaType<PortalFilter>();
    qDBusRegisterMetaType<QList<PortalFilter>>();
    return true;
  }();
  (void)registered;
}

// Where the portal may place its dialog: over the program's window on X11 (the
// focused one, else the main window when a closing menu took the focus); on
// Wayland a window handle needs a protocol of its own, so none is given.
QString parent_window() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return {};
  QWindow* window = QGuiApplication::focusWindow();
  if (!window) {
    for (QWindow* w : QGuiApplication::topLevelWindows())
      if (w->isVisible() && w->type() == Qt::Window && !w->transientParent()) {
        window = w;
        break;
      }
  }
  return window ? QStringLiteral("x11:%1").arg(window->winId(), 0, 16) : QString();
}

// A folder path as the portal's current_folder wants it: bytes ending in NUL.
QByteArray folder_bytes(const QString& folder) {
  QByteArray bytes = QFile::encodeName(folder);
  bytes.append('\0');
  return bytes;
}

}  // namespace

// One question to the portal: subscribes to the answer's signal, makes the
// call, and hands the outcome to `done` once (then deletes itself).
class PortalRequest final : public QObject {
  Q_OBJECT

 public:
  enum class Outcome { chosen, cancelled, no_portal };
  using Done = std::function<void(Outcome, QStringList)>;

  PortalRequest(const QString& title, QVariantMap options, Done done) : done_(std::move(done)) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
      finish(Outcome::no_portal, {});
      return;
    }
    static unsigned serial = 0;
    const QString token = QStringLiteral("tunewell%1").arg(++serial);
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    // Subscribed before the call so that a quick answer is not missed.
    listen(QStringLiteral("%1/request/%2/%3").arg(QLatin1String(kPortalPath), sender, token));
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("modal"), true);

    QDBusMessage call =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kFileChooser, "OpenFile");
    call << parent_window() << title << options;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                     [this](QDBusPendingCallWatcher* w) {
                       w->deleteLater();
                       const QDBusPendingReply<QDBusObjectPath> reply = *w;
                       if (reply.isError()) {
                         finish(Outcome::no_portal, {});
                         return;
                       }
                       // Older portals choose the request's path themselves.
                       if (reply.value().path() != path_) listen(reply.value().path());
                     });
  }

 private Q_SLOTS:
  void answered(uint response, const QVariantMap& results) {
    // 0: chosen; 1: cancelled; 2: ended another way, which for the user is
    // the same as cancelling.
    if (response != 0) {
      finish(Outcome::cancelled, {});
      return;
    }
    QStringList paths;
    for (const QString& uri : results.value(QStringLiteral("uris")).toStringList()) {
      const QUrl url(uri);
      if (url.isLocalFile()) paths << url.toLocalFile();
    }
    finish(Outcome::chosen, paths);
  }

 private:
  void listen(const QString& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!path_.isEmpty())
      bus.disconnect(kPortalService, path_, kRequest, "Response", this,
                     SLOT(answered(uint, QVariantMap)));
    path_ = path;
    bus.connect(kPortalService, path_, kRequest, "Response", this,
                SLOT(answered(uint, QVariantMap)));
  }

  void finish(Outcome outcome, const QStringList& paths) {
    if (!done_) return;
    Done done = std::exchange(done_, nullptr);
    deleteLater();
    done(outcome, paths);
  }

  Done done_;
  QString path_;
};

void PortalDialogs::choose_folder(std::string_view prompt, std::function<void(std::string)> done) {
  if (portal_missing_ || !qApp) {
    fallback_.choose_folder(prompt, std::move(done));
    return;
  }
  QString start = path_from_gbk(platform::user_music_folder());
  if (!QFileInfo(start).isDir()) start = QDir::homePath();
  QString title = from_gbk(prompt).trimmed();
  if (title.endsWith(QLatin1Char(':'))) title.chop(1);
  QVariantMap options;
  options.insert(QStringLiteral("directory"), true);
  options.insert(QStringLiteral("current_folder"), folder_bytes(start));
  new PortalRequest(title, options,
                    [this, prompt = std::string(prompt), done = std::move(done)](
                        PortalRequest::Outcome outcome, QStringList paths) mutable {
                      if (outcome == PortalRequest::Outcome::no_portal) {
                        portal_missing_ = true;
                        fallback_.choose_folder(prompt, std::move(done));
                        return;
                      }
                      // A folder without a trailing "/" (the root keeps it), as the Qt chooser
                      // answers.
                      const QFileInfo folder(paths.value(0));
                      done(paths.isEmpty() || !folder.isDir()
                               ? std::string()
                               : gbk_path(QDir::cleanPath(folder.absoluteFilePath())));
                    });
}

void PortalDialogs::open_file(std::string_view initial_folder, std::string_view filter,
                              std::function<void(std::string)> done) {
  if (portal_missing_ || !qApp) {
    fallback_.open_file(initial_folder, filter, std::move(done));
    return;
  }
  QVariantMap options;
  options.insert(QStringLiteral("multiple"), false);
  const QList<PortalFilter> filters = portal_filters(from_gbk(filter));
  if (!filters.isEmpty()) {
    register_filter_types();
    options.insert(QStringLiteral("filters"), QVariant::fromValue(filters));
  }
  const QString folder = path_from_gbk(initial_folder);
  if (QFileInfo(folder).isDir())
    options.insert(QStringLiteral("current_folder"), folder_bytes(folder));
  new PortalRequest(
      QStringLiteral("打开"), options,
      [this, folder = std::string(initial_folder), filter = std::string(filter),
       done = std::move(done)](PortalRequest::Outcome outcome, QStringList paths) mutable {
        if (outcome == PortalRequest::Outcome::no_portal) {
          portal_missing_ = true;
          fallback_.open_file(folder, filter, std::move(done));
          return;
        }
        const QFileInfo file(paths.value(0));
        done(paths.isEmpty() || !file.isFile() ? std::string() : gbk_path(file.absoluteFilePath()));
      });
}

}  // namespace desktop

#include "portal_dialogs.moc"
