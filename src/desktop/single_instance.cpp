#include "desktop/single_instance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <cstdio>

#include "platform/environment.h"
#include "text/gbk.h"

namespace desktop {
namespace {

constexpr int kAnswerMs = 5000;
// A request: one file per line, ended by an empty line; the answer is "ok\n".
constexpr char kEnd[] = "\n\n";

std::vector<std::string> files_of(const QByteArray& request) {
  std::vector<std::string> files;
  for (const QByteArray& line : request.split('\n'))
    if (!line.isEmpty()) files.push_back(line.toStdString());
  return files;
}

}  // namespace

namespace {

// A folder only this user can enter: then nobody else can put a socket where
// this player looks for its running self. `make` creates it (0700) when missing.
bool private_folder(const QByteArray& path, bool make) {
  if (make) ::mkdir(path.constData(), 0700);
  struct stat st {};
  return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 077) == 0;
}

}  // namespace

std::string instance_socket_path() {
  QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (folder.isEmpty() || !private_folder(QFile::encodeName(folder), false)) {
    folder = QDir::tempPath() + "/tunewell-" + QString::number(getuid());
    // Another user may have made it first, open to all: no hand-over then.
    if (!private_folder(QFile::encodeName(folder), true)) return {};
  }
  const QByteArray settings =
      QByteArray::fromStdString(text::gbk_to_utf8(platform::program_folder()));
  const QByteArray hash =
      QCryptographicHash::hash(settings, QCryptographicHash::Sha1).toHex().left(12);
  return (folder + "/tunewell-" + QString::fromLatin1(hash) + ".socket").toStdString();
}

bool hand_to_running_player(const std::vector<std::string>& files) {
  const std::string path = instance_socket_path();
  if (path.empty()) return false;
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(path));
  if (!socket.waitForConnected(kAnswerMs)) return false;
  QByteArray request;
  for (const std::string& f : files)
    // A line per file: a name with a line break cannot be handed on.
    if (f.find('\n') == std::string::npos) request += QByteArray::fromStdString(f) + '\n';
  request += kEnd;
  socket.write(request);
  socket.waitForBytesWritten(kAnswerMs);
  // A player that listens is there even when it is too busy to answer soon: a
  // second one would only take its socket away.
  QByteArray answer;
  while (!answer.contains('\n') && socket.waitForReadyRead(kAnswerMs)) answer += socket.readAll();
  return true;
}

struct InstanceServer::Impl {
  std::function<void(const std::vector<std::string>&)> arrived;
  QLocalServer server;
};

InstanceServer::InstanceServer(std::function<void(const std::vector<std::string>&)> arrived)
    : impl_(std::make_unique<Impl>()) {
  impl_->arrived = std::move(arrived);
}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::listen() {
  const std::string where = instance_socket_path();
  if (where.empty()) {
    std::fprintf(stderr,
                 "tunewell: no private folder for the launch socket; later launches start "
                 "players of their own\n");
    return false;
  }
  const QString path = QString::fromStdString(where);
  impl_->server.setSocketOptions(QLocalServer::UserAccessOption);
  if (!impl_->server.listen(path)) {
    // Left behind by a player that did not end cleanly: nobody answered on it.
    QLocalServer::removeServer(path);
    if (!impl_->server.listen(path)) return false;
  }
  QObject::connect(&impl_->server, &QLocalServer::newConnection, &impl_->server, [this] {
    while (QLocalSocket* socket = impl_->server.nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      auto buffer = std::make_shared<QByteArray>();
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, buffer] {
        *buffer += socket->readAll();
        // A launch names a few files; anything far larger is no launch.
        if (buffer->size() > (1 << 20)) {
          socket->abort();
          return;
        }
        if (!buffer->endsWith(kEnd)) return;
        socket->write("ok\n");
        socket->flush();
        socket->disconnectFromServer();
        impl_->arrived(files_of(*buffer));
      });
    }
  });
  return true;
}

}  // namespace desktop
