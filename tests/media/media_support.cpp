/*
 * Implements the media tests' helpers. run() forks and execs a program, capturing its standard
 * output through a pipe, and make_mp3, sound_server_up, pactl and the TLS branch of FileServer
 * build on it by calling sox, lame, pactl and openssl. FileServer keeps its files in a
 * mutex-guarded map that an httplib handler reads on the server's threads. SilentServer and
 * dead_port share listening_socket to get a kernel-chosen loopback port. PrivateSoundServer forks
 * a pulseaudio daemon with its own socket in a private folder, then polls it with pactl until it
 * answers.
 */
#include "media/media_support.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "support/temp_dir.h"

namespace media_test {

namespace {

// Runs during static initialization, so before main and before any test. The TempDir is a
// function-local static, so the folder lives until the program exits. The bool itself is never
// read; it exists only to force the lambda to run.
const bool home_isolated = [] {
  static testing_support::TempDir home;
  setenv("HOME", home.str().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home.path() / "cache").c_str(), 1);
  return true;
}();

}  // namespace

int run(const std::vector<std::string>& argv, std::string* out) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) return -1;
  // In the child, fd 1 becomes the pipe's write end and both original pipe descriptors are closed.
  // This leaves fd 1 as the only write end the child holds.
  if (pid == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    // If /dev/null cannot be opened, stderr stays inherited from the test process.
    if (FILE* null = std::fopen("/dev/null", "w")) dup2(fileno(null), STDERR_FILENO);
    std::vector<char*> args;
    // The pointers stay valid because argv outlives execvp, which replaces the process image.
    // execvp wants a null-terminated array of char*, hence the const_cast and the trailing
    // nullptr.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails. _exit skips the atexit handlers and static destructors of
    // the parent's copied state. The parent sees 127 like any other exit code.
    _exit(127);
  }
  // The parent must drop its own write end before reading. Otherwise read would never see
  // end-of-file, because the parent would still hold the pipe open.
  close(pipe_fds[1]);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
  close(pipe_fds[0]);
  int status = 0;
  // Output is drained before waitpid, so a child that fills the pipe cannot block forever while
  // the parent waits for it.
  waitpid(pid, &status, 0);
  if (out) *out = text;
  // A child ended by a signal yields -1, the same value as a failed pipe or fork, so callers
  // comparing with 0 treat all of these as failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Example: ms = 1500 gives samples "72000s", which sox reads as a sample count rather than
// seconds. The raw WAV is named after ms alone, so calls with the same ms in the same dir reuse
// one raw path. It is removed once lame has encoded it.
std::filesystem::path make_mp3(const std::filesystem::path& dir, const std::string& name, int ms) {
  // 48 kHz makes every whole millisecond a whole number of samples.
  const std::filesystem::path wav = dir / ("raw-" + std::to_string(ms) + ".wav");
  const std::filesystem::path mp3 = dir / name;
  const std::string samples = std::to_string(ms * 48) + "s";
  if (run({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", wav.string(), "synth", samples,
           "sine", "440", "vol", "0.5"}) != 0)
    throw std::runtime_error("sox failed");
  // Encodes at a constant 128 kbit/s. A non-zero exit from either tool throws std::runtime_error.
  if (run({"lame", "--quiet", "-b", "128", wav.string(), mp3.string()}) != 0)
    throw std::runtime_error("lame failed");
  std::filesystem::remove(wav);
  return mp3;
}

// Only the exact string "true" counts. An unset, empty or "1" value yields false.
bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

// Any non-zero result from run makes this false, including pactl missing from PATH (127) or no
// reachable server.
bool sound_server_up() {
  return run({"pactl", "info"}) == 0;
}

// The old value is copied before anything changes, because setenv may invalidate getenv's pointer.
// An unset variable leaves old_ empty.
ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  if (value)
    setenv(name_.c_str(), value->c_str(), 1);
  else
    unsetenv(name_.c_str());
}

// Restores the state seen at construction. Nested ScopedEnv objects for one name unwind correctly
// because automatic objects die in reverse order.
ScopedEnv::~ScopedEnv() {
  if (old_)
    setenv(name_.c_str(), old_->c_str(), 1);
  else
    unsetenv(name_.c_str());
}

// Shared between the test thread and httplib's handler threads. That is why files is guarded by
// mutex and requests is atomic. Each entry maps a request path to a pair of body bytes and content
// type.
struct FileServer::Impl {
  testing_support::TempDir dir;
  std::filesystem::path cert;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  int port = 0;
  bool tls = false;
  std::mutex mutex;
  std::map<std::string, std::pair<std::string, std::string>> files;
  std::atomic<int> requests{0};
};

FileServer::FileServer(bool tls) : impl_(std::make_unique<Impl>()) {
  impl_->tls = tls;
  if (tls) {
    impl_->cert = impl_->dir.path() / "cert.pem";
    const std::filesystem::path key = impl_->dir.path() / "key.pem";
    if (run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
             "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key.string(),
             "-out", impl_->cert.string()}) != 0)
      throw std::runtime_error("openssl failed");
    impl_->server = std::make_unique<httplib::SSLServer>(impl_->cert.c_str(), key.c_str());
  } else {
    impl_->server = std::make_unique<httplib::Server>();
  }
  Impl* impl = impl_.get();
  // The handler captures the heap-allocated Impl rather than this. It matches every path but looks
  // up req.path only, so a query string is ignored. The counter rises before the lock, so 404s are
  // counted too.
  impl->server->Get(".*", [impl](const httplib::Request& req, httplib::Response& res) {
    ++impl->requests;
    std::lock_guard lock(impl->mutex);
    auto it = impl->files.find(req.path);
    if (it == impl->files.end()) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    res.set_content(it->second.first, it->second.second);
  });
  // Idle keep-alive connections would hold up stop() for the default 5 s.
  impl->server->set_keep_alive_timeout(1);
  // Binding to port 0 lets the kernel pick a free port, which bind_to_any_port returns. A
  // non-positive value means failure.
  impl->port = impl->server->bind_to_any_port("127.0.0.1");
  if (impl->port <= 0) throw std::runtime_error("cannot bind the test server");
  // listen_after_bind blocks while serving, so it gets its own thread. The constructor spins until
  // is_running, so url() works as soon as construction returns.
  impl->thread = std::thread([impl] { impl->server->listen_after_bind(); });
  while (!impl->server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// stop() makes listen_after_bind return, so join cannot hang. Joining matters because destroying a
// joinable std::thread calls std::terminate.
FileServer::~FileServer() {
  impl_->server->stop();
  impl_->thread.join();
}

// Replaces any earlier entry at the same path.
void FileServer::add(const std::string& path, std::string bytes, const std::string& content_type) {
  std::lock_guard lock(impl_->mutex);
  impl_->files[path] = {std::move(bytes), content_type};
}

// Erasing a path that was never added does nothing.
void FileServer::remove(const std::string& path) {
  std::lock_guard lock(impl_->mutex);
  impl_->files.erase(path);
}

std::string FileServer::url(const std::string& path) const {
  return (impl_->tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(impl_->port) +
         path;
}

// Empty when the server was made without TLS, since cert is set only on that branch.
const std::filesystem::path& FileServer::certificate() const {
  return impl_->cert;
}

int FileServer::requests() const {
  return impl_->requests;
}

namespace {

// Binds to loopback port 0 so the kernel assigns a port, then reads it back with getsockname into
// port. With listen_too false the socket is bound but never listens.
int listening_socket(int& port, bool listen_too) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
      (listen_too && listen(fd, 16) != 0) ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("cannot make a socket");
  port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace

// The acceptor keeps every accepted client open without reading or writing. A client therefore
// waits for an answer that never comes, and the counter shows tests that it arrived.
SilentServer::SilentServer() {
  fd_ = listening_socket(port_, true);
  acceptor_ = std::thread([this] {
    std::vector<int> held;  // open and unanswered until the server goes
    // accept4 blocks until a client comes. It returns a negative value once the destructor shuts
    // the listening socket down, which ends the loop.
    for (int client; (client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
      held.push_back(client);
      ++connections_;
    }
    for (int client : held) close(client);
  });
}

// shutdown wakes the blocked accept4 while fd_ stays a valid descriptor. fd_ is closed only after
// join, so the acceptor thread never sees a closed or reused number.
SilentServer::~SilentServer() {
  shutdown(fd_, SHUT_RDWR);  // ends the accept
  acceptor_.join();
  close(fd_);
}

int dead_port() {
  int port = 0;
  // Closing the bound, never-listening socket gives back its port, so connecting there is refused.
  close(listening_socket(port, false));
  return port;
}

int pactl(const std::vector<std::string>& args, std::string* out) {
  // With LC_ALL=C, pactl prints untranslated labels that the tests' patterns can match. Example:
  // pactl({"info"}) runs env LC_ALL=C pactl info.
  std::vector<std::string> argv = {"env", "LC_ALL=C", "pactl"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, out);
}

// Wrapping the folder lets the header hold it through a forward-declared pointer.
struct PrivateSoundServerDir {
  testing_support::TempDir dir;
};

PrivateSoundServer::PrivateSoundServer(const std::vector<std::string>& modules)
    : dir_(std::make_unique<PrivateSoundServerDir>()) {
  const std::string root = dir_->dir.str();
  // The folder becomes the daemon's runtime directory and holds its socket. Mode 0700 limits it to
  // the owner.
  chmod(root.c_str(), 0700);
  const std::string socket = root + "/native";
  address_ = "unix:" + socket;
  // -n skips the default configuration script, so only the listed modules load. No idle exit, no
  // client-requested exit and no pid file let it run beside the shared server. Each entry of
  // modules follows as its own --load.
  std::vector<std::string> argv = {
      "pulseaudio",
      "-n",
      "--daemonize=no",
      "--exit-idle-time=-1",
      "--disallow-exit",
      "--use-pid-file=no",
      "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket};
  for (const std::string& m : modules) argv.push_back("--load=" + m);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  // HOME and XDG_RUNTIME_DIR point at the private folder, keeping the daemon's files apart from
  // the shared server's. Its stdout and stderr go to a log file there.
  if (pid_ == 0) {
    setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    setenv("HOME", root.c_str(), 1);
    // On a session bus a second server finds the first's name taken and gives up.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (FILE* log = std::fopen((root + "/log").c_str(), "w")) {
      dup2(fileno(log), STDOUT_FILENO);
      dup2(fileno(log), STDERR_FILENO);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  // Polls up to 100 times, 50 ms apart, until pactl reaches the private socket. On timeout the
  // child is killed and reaped before throwing, since a throwing constructor runs no destructor.
  for (int i = 0; i < 100; ++i) {
    if (pactl({"-s", address_, "info"}) == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  throw std::runtime_error("the private sound server did not start");
}

// pid_ is positive only in the parent after a successful fork, because the child execs or calls
// _exit and never reaches here.
PrivateSoundServer::~PrivateSoundServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

}  // namespace media_test
