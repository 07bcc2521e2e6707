// A notification daemon for tests: takes org.freedesktop.Notifications on the
// session bus and writes each Notify call to the log as one line,
// "replaces=N summary=S body=B image=PATH", answering ids 1, 2, 3... The log
// holds "ready" once the name is taken.
//
//   notification_recorder LOG
#include <sys/prctl.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QStringList>
#include <QVariantMap>
#include <csignal>
#include <cstdio>

namespace {

class Daemon final : public QDBusVirtualObject {
 public:
  explicit Daemon(QString log) : log_(std::move(log)) {}

  void note(const QString& line) {
    QFile file(log_);
    if (file.open(QIODevice::Append)) file.write(line.toUtf8() + '\n');
  }

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
    const QString member = m.member();
    if (member == QLatin1String("GetCapabilities")) {
      bus.send(m.createReply(QStringList{"body", "icon-static"}));
    } else if (member == QLatin1String("GetServerInformation")) {
      bus.send(m.createReply(QVariantList{"recorder", "tunewell tests", "1.0", "1.2"}));
    } else if (member == QLatin1String("Notify") && m.signature() == "susssasa{sv}i") {
      const QVariantList a = m.arguments();
      const QVariantMap hints = qdbus_cast<QVariantMap>(a[6]);
      note(QStringLiteral("replaces=%1 summary=%2 body=%3 image=%4")
               .arg(a[1].toUInt())
               .arg(a[3].toString(), a[4].toString(),
                    hints.value(QStringLiteral("image-path")).toString()));
      bus.send(m.createReply(QVariant::fromValue(++last_id_)));
    } else if (member == QLatin1String("CloseNotification")) {
      bus.send(m.createReply());
    } else {
      bus.send(m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                  QStringLiteral("not taken: ") + member + ' ' + m.signature()));
    }
    return true;
  }

 private:
  QString log_;
  uint last_id_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  // Gone with the test that started it, so no later test meets it.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  QCoreApplication app(argc, argv);
  if (app.arguments().size() != 2) {
    std::fprintf(stderr, "usage: notification_recorder LOG\n");
    return 2;
  }
  Daemon daemon(app.arguments()[1]);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &daemon) ||
      !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
    std::fprintf(stderr, "notification_recorder: cannot take the name\n");
    return 1;
  }
  daemon.note(QStringLiteral("ready"));
  return app.exec();
}
