// A stand-in for the desktop's file chooser: takes the name of
// xdg-desktop-portal on the session bus and answers FileChooser.OpenFile as a
// user at the desktop's own dialog would, with the answers given on the
// command line, in order ("cancel", or a path answered as its file URI;
// cancel once they run out).
// Each call is written to the log as one line of key=value fields; the log
// holds "ready" once the name is taken.
//
//   fake_file_portal LOG [ANSWER...]
#include <sys/prctl.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QFile>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <csignal>
#include <cstdio>

namespace {

// a(sa(us)) as "name:glob,glob;name:glob".
QString read_filters(const QVariant& value) {
  if (!value.canConvert<QDBusArgument>()) return QStringLiteral("?");
  const QDBusArgument arg = value.value<QDBusArgument>();
  QStringList out;
  arg.beginArray();
  while (!arg.atEnd()) {
    QString name;
    QStringList globs;
    arg.beginStructure();
    arg >> name;
    arg.beginArray();
    while (!arg.atEnd()) {
      uint kind = 0;
      QString glob;
      arg.beginStructure();
      arg >> kind >> glob;
      arg.endStructure();
      globs << QStringLiteral("%1%2").arg(kind == 0 ? QString() : QStringLiteral("mime:"), glob);
    }
    arg.endArray();
    arg.endStructure();
    out << name + QLatin1Char(':') + globs.join(QLatin1Char(','));
  }
  arg.endArray();
  return out.join(QLatin1Char(';'));
}

class Portal final : public QDBusVirtualObject {
 public:
  Portal(QString log, QStringList answers) : log_(std::move(log)), answers_(std::move(answers)) {}

  void note(const QString& line) {
    QFile file(log_);
    if (file.open(QIODevice::Append)) file.write(line.toUtf8() + '\n');
  }

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
    if (m.interface() != QLatin1String("org.freedesktop.portal.FileChooser") ||
        m.member() != QLatin1String("OpenFile") || m.arguments().size() != 3) {
      bus.send(m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                  QStringLiteral("only OpenFile")));
      return true;
    }
    const QString parent = m.arguments()[0].toString();
    const QString title = m.arguments()[1].toString();
    const QVariantMap options = qdbus_cast<QVariantMap>(m.arguments()[2]);
    QByteArray folder = options.value(QStringLiteral("current_folder")).toByteArray();
    if (folder.endsWith('\0')) folder.chop(1);
    note(QStringLiteral("OpenFile parent=%1 title=%2 directory=%3 modal=%4 folder=%5 filters=%6")
             .arg(parent, title,
                  options.value(QStringLiteral("directory")).toBool() ? QStringLiteral("yes")
                                                                      : QStringLiteral("no"),
                  options.value(QStringLiteral("modal")).toBool() ? QStringLiteral("yes")
                                                                  : QStringLiteral("no"),
                  QString::fromUtf8(folder),
                  options.contains(QStringLiteral("filters"))
                      ? read_filters(options.value(QStringLiteral("filters")))
                      : QString()));

    QString sender = m.service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString handle =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
            .arg(sender, options.value(QStringLiteral("handle_token")).toString());
    bus.send(m.createReply(QVariant::fromValue(QDBusObjectPath(handle))));

    const QString answer = answers_.isEmpty() ? QStringLiteral("cancel") : answers_.takeFirst();
    const QString to = m.service();
    // The user takes a moment: the answer comes after the call's reply.
    QTimer::singleShot(100, [bus, to, handle, answer] {
      QDBusMessage response = QDBusMessage::createTargetedSignal(
          to, handle, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
      QVariantMap results;
      if (answer != QLatin1String("cancel"))
        results.insert(QStringLiteral("uris"),
                       QStringList{QUrl::fromLocalFile(answer).toString(QUrl::FullyEncoded)});
      response << uint(answer == QLatin1String("cancel") ? 1 : 0) << results;
      QDBusConnection(bus).send(response);
    });
    return true;
  }

 private:
  QString log_;
  QStringList answers_;
};

}  // namespace

int main(int argc, char** argv) {
  // Gone with the test that started it, so no later test meets this portal.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments();
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: fake_file_portal LOG [ANSWER...]\n");
    return 2;
  }
  Portal portal(args[1], args.mid(2));
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal) ||
      !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
    std::fprintf(stderr, "fake_file_portal: cannot take the portal's name\n");
    return 1;
  }
  portal.note(QStringLiteral("ready"));
  return app.exec();
}
