#include "support/recording_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "support/temp_dir.h"

namespace testing_support {
namespace {

// Strips leading and trailing spaces and tabs; an empty or all-blank view gives "". Example: " a
// b\t" gives b=1, e=3, so substr(1, 3) is "a b".
std::string trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

// One certificate per test process: making a key takes a moment.
struct Certificate {
  // Owns the folder of both PEM files, which are removed with it when the static Certificate is
  // destroyed at process exit.
  TempDir dir;
  std::string cert;
  std::string key;
  Certificate() {
    cert = (dir.path() / "cert.pem").string();
    key = (dir.path() / "key.pem").string();
    std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
        " -subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1"
        " -keyout '" +
        key + "' -out '" + cert + "' >/dev/null 2>&1";
    // Thrown from inside a function-local static's initialization, so a later call of
    // certificate() tries to build it again.
    if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl req failed");
  }
};

// Built on the first HTTPS server only; C++ makes this first initialization thread-safe.
const Certificate& certificate() {
  static Certificate c;
  return c;
}

// A connected socket, plain or with TLS on it; owns neither.
class Stream {
 public:
  // Nothing is freed or closed here; serve frees the SSL object and closes the socket at its end.
  Stream(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
  // Bytes read, 0 on end or error.
  size_t read(char* buf, size_t size) {
    if (ssl_) {
      int n = SSL_read(ssl_, buf, static_cast<int>(size));
      // SSL_read's errors and a clean close both come out as 0, so callers cannot tell them apart.
      return n > 0 ? static_cast<size_t>(n) : 0;
    }
    ssize_t n = recv(fd_, buf, size, 0);
    return n > 0 ? static_cast<size_t>(n) : 0;
  }
  // Loops because a single send may take only part of the data; on the first failure it returns
  // false with some bytes possibly already sent.
  bool write(std::string_view data) {
    while (!data.empty()) {
      ssize_t n = ssl_ ? SSL_write(ssl_, data.data(), static_cast<int>(data.size()))
                       : send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  // Waits until the peer closes (or the server stops, which shuts the socket).
  void wait_for_close() {
    char buf[4096];
    while (read(buf, sizeof buf) > 0) {
    }
  }

 private:
  int fd_;
  SSL* ssl_;
};

}  // namespace

// Everything the server and its threads share; threads reach it by reference, so it must outlive
// them, which the destructor's joins ensure.
struct RecordingServer::State {
  Scheme scheme = Scheme::http;
  int listen_fd = -1;
  int port = 0;
  SSL_CTX* ctx = nullptr;
  std::string cert_file;

  // Guards every member below except stopping, which accept_loop reads without it.
  mutable std::mutex mutex;
  std::condition_variable gate_changed;
  // Gate names currently closed; a reply naming one of them waits in pass_gate.
  std::set<std::string> closed_gates;
  // Per gate, how many serving threads are inside pass_gate now; entries stay at 0 once used.
  std::map<std::string, std::size_t> waiting;
  std::map<std::string, Reply> routes;
  Handler handler;
  std::vector<RecordedRequest> requests;
  // Sockets still being served, so the destructor can shut them down and unblock their threads.
  std::set<int> open_fds;
  // One thread per accepted connection, kept until the destructor joins them all.
  std::vector<std::thread> threads;
  std::atomic<bool> stopping{false};
  std::thread acceptor;

  void accept_loop();
  void serve(int fd);
  Reply reply_for(const RecordedRequest& request);
};

// The text before the first space, or the whole line when there is none.
std::string RecordedRequest::method() const {
  return request_line.substr(0, request_line.find(' '));
}

// The text between the first and last spaces. Example: "GET /a?b=1 HTTP/1.1" has a=3, b=10, giving
// substr(4, 6), which is "/a?b=1"; a line with fewer than two spaces gives "".
std::string RecordedRequest::target() const {
  size_t a = request_line.find(' ');
  size_t b = request_line.rfind(' ');
  if (a == std::string::npos || b <= a) return {};
  return request_line.substr(a + 1, b - a - 1);
}

std::string RecordedRequest::header(std::string_view name) const {
  for (const std::string& line : header_lines) {
    size_t colon = line.find(':');
    // The colon must sit exactly at the name's length, so asking for "Content" never matches
    // "Content-Length"; the first matching line wins.
    if (colon == name.size() && strncasecmp(line.c_str(), name.data(), name.size()) == 0)
      return trim(std::string_view(line).substr(colon + 1));
  }
  return {};
}

std::vector<std::string> RecordedRequest::header_names() const {
  std::vector<std::string> names;
  // A line without a colon gives its whole text as the name.
  for (const std::string& line : header_lines) names.push_back(line.substr(0, line.find(':')));
  return names;
}

Reply Reply::text(std::string body, int status) {
  Reply r;
  r.status = status;
  // Only 200 gets "OK"; every other status gets the reason "Status".
  r.reason = status == 200 ? "OK" : "Status";
  r.body = std::move(body);
  return r;
}

Reply Reply::redirect(std::string location, int status) {
  Reply r;
  r.status = status;
  // The reason is "Found" whatever the status, and the body stays empty.
  r.reason = "Found";
  r.headers.emplace_back("Location", std::move(location));
  return r;
}

Reply& Reply::header(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

RecordingServer::RecordingServer(Scheme scheme) : state_(std::make_shared<State>()) {
  // Ignored process-wide because SSL_write cannot pass MSG_NOSIGNAL, so a write to a closed peer
  // fails instead of ending the test process.
  signal(SIGPIPE, SIG_IGN);
  State& s = *state_;
  s.scheme = scheme;
  if (scheme == Scheme::https) {
    const Certificate& c = certificate();
    s.cert_file = c.cert;
    s.ctx = SSL_CTX_new(TLS_server_method());
    if (!s.ctx || SSL_CTX_use_certificate_file(s.ctx, c.cert.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(s.ctx, c.key.c_str(), SSL_FILETYPE_PEM) != 1)
      throw std::runtime_error("TLS set-up failed");
  }
  s.listen_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(s.listen_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, which getsockname reads back below.
  addr.sin_port = 0;
  if (bind(s.listen_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(s.listen_fd, 64) != 0)
    throw std::runtime_error("cannot listen on 127.0.0.1");
  socklen_t len = sizeof addr;
  getsockname(s.listen_fd, reinterpret_cast<sockaddr*>(&addr), &len);
  s.port = ntohs(addr.sin_port);
  // Captures State by reference; the destructor joins this thread while state_ still holds it.
  s.acceptor = std::thread([&s] { s.accept_loop(); });
}

RecordingServer::~RecordingServer() {
  State& s = *state_;
  {
    std::lock_guard lock(s.mutex);
    // Set under the mutex so a gate waiter cannot check its predicate and then miss the notify
    // that follows.
    s.stopping = true;
  }
  s.gate_changed.notify_all();
  // Makes a blocked accept4 fail, so accept_loop sees stopping and returns.
  shutdown(s.listen_fd, SHUT_RDWR);
  s.acceptor.join();
  // Closed only after the join, so the descriptor number cannot be reused while accept4 still uses
  // it.
  close(s.listen_fd);
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(s.mutex);
    // Unblocks reads and writes in serving threads so each reaches its end.
    for (int fd : s.open_fds) shutdown(fd, SHUT_RDWR);
    // Joined outside the lock because each serving thread takes the mutex at its end; no new
    // threads can appear once the acceptor has been joined.
    threads.swap(s.threads);
  }
  for (std::thread& t : threads) t.join();
  // Freed last, after every SSL object made from it has been freed by its thread.
  if (s.ctx) SSL_CTX_free(s.ctx);
}

int RecordingServer::port() const {
  return state_->port;
}

std::string RecordingServer::base_url() const {
  return std::string(state_->scheme == Scheme::https ? "https" : "http") +
         "://127.0.0.1:" + std::to_string(state_->port);
}

std::string RecordingServer::certificate_file() const {
  return state_->cert_file;
}

void RecordingServer::route(std::string path, Reply reply) {
  std::lock_guard lock(state_->mutex);
  // A later route for the same path replaces the earlier reply.
  state_->routes[std::move(path)] = std::move(reply);
}

void RecordingServer::set_handler(Handler handler) {
  std::lock_guard lock(state_->mutex);
  state_->handler = std::move(handler);
}

void RecordingServer::close_gate(const std::string& gate) {
  std::lock_guard lock(state_->mutex);
  // Affects only replies that reach their gate from now on.
  state_->closed_gates.insert(gate);
}

void RecordingServer::open_gate(const std::string& gate) {
  {
    std::lock_guard lock(state_->mutex);
    state_->closed_gates.erase(gate);
  }
  state_->gate_changed.notify_all();
}

std::size_t RecordingServer::waiting_at(const std::string& gate) const {
  std::lock_guard lock(state_->mutex);
  auto it = state_->waiting.find(gate);
  // 0 for a gate nobody has waited at yet.
  return it == state_->waiting.end() ? 0 : it->second;
}

std::vector<RecordedRequest> RecordingServer::requests() const {
  std::lock_guard lock(state_->mutex);
  // A copy taken under the lock, so it stays unchanged while serving threads record more.
  return state_->requests;
}

std::size_t RecordingServer::request_count() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests.size();
}

void RecordingServer::clear_requests() {
  std::lock_guard lock(state_->mutex);
  state_->requests.clear();
}

void RecordingServer::State::accept_loop() {
  while (!stopping) {
    int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    // A failed accept is retried unless the server is stopping, whose shutdown is what makes it
    // fail.
    if (fd < 0) {
      if (stopping) return;
      continue;
    }
    std::lock_guard lock(mutex);
    // Checked again under the mutex the destructor sets it under, so no connection is served once
    // stopping is set.
    if (stopping) {
      close(fd);
      return;
    }
    open_fds.insert(fd);
    threads.emplace_back([this, fd] { serve(fd); });
  }
}

// Holds the mutex while the handler runs, so a handler must not call any server method that locks
// it.
Reply RecordingServer::State::reply_for(const RecordedRequest& request) {
  std::lock_guard lock(mutex);
  std::string target = request.target();
  // A proxy request carries the whole URL; its path starts after the host.
  if (size_t scheme = target.find("://"); scheme != std::string::npos) {
    size_t slash = target.find('/', scheme + 3);
    target = slash == std::string::npos ? "/" : target.substr(slash);
  }
  std::string path = target.substr(0, target.find('?'));
  // A route takes precedence over the handler.
  if (auto it = routes.find(path); it != routes.end()) return it->second;
  if (handler) return handler(request);
  return Reply::text("not found", 404);
}

void RecordingServer::State::serve(int fd) {
  SSL* ssl = nullptr;
  if (ctx) {
    ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    // A failed handshake drops the connection without recording anything.
    if (SSL_accept(ssl) != 1) {
      SSL_free(ssl);
      ssl = nullptr;
      goto done;
    }
  }
  {
    Stream stream(fd, ssl);
    // Bytes read past one request stay here for the next one on the same connection.
    std::string in;
    char buf[16384];
    for (;;) {
      size_t end;
      while ((end = in.find("\r\n\r\n")) == std::string::npos) {
        size_t n = stream.read(buf, sizeof buf);
        // A connection ending before a complete head leaves that partial request unrecorded.
        if (n == 0) goto done;
        in.append(buf, n);
      }
      RecordedRequest req;
      req.head = in.substr(0, end + 4);
      size_t from = 0;
      bool first = true;
      while (from < end) {
        size_t eol = in.find("\r\n", from);
        std::string line = in.substr(from, eol - from);
        from = eol + 2;
        if (first) {
          req.request_line = line;
          first = false;
        } else {
          req.header_lines.push_back(line);
        }
      }
      in.erase(0, end + 4);
      // A missing or non-numeric Content-Length makes strtoull give 0, meaning no body.
      size_t length = std::strtoull(req.header("Content-Length").c_str(), nullptr, 10);
      while (in.size() < length) {
        size_t n = stream.read(buf, sizeof buf);
        if (n == 0) goto done;
        in.append(buf, n);
      }
      req.body = in.substr(0, length);
      in.erase(0, length);
      {
        std::lock_guard lock(mutex);
        // Recorded before the reply is chosen, so faulted and gated requests show up in requests()
        // too.
        requests.push_back(req);
      }

      Reply reply = reply_for(req);
      if (reply.delay.count() > 0) std::this_thread::sleep_for(reply.delay);
      // Waits while the reply's gate is closed; false when the server stops.
      const auto pass_gate = [&] {
        std::unique_lock lock(mutex);
        ++waiting[reply.gate];
        gate_changed.wait(lock, [&] { return stopping || !closed_gates.count(reply.gate); });
        --waiting[reply.gate];
        return !stopping;
      };
      const bool gate_first = !reply.gate.empty() && reply.gate_after == std::string::npos;
      if (gate_first && !pass_gate()) goto done;
      if (reply.fault == Reply::Fault::never_answer) {
        stream.wait_for_close();
        goto done;
      }
      if (reply.fault == Reply::Fault::close_silently) goto done;

      std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
      bool closing = false;
      for (const auto& [name, value] : reply.headers) {
        head += name + ": " + value + "\r\n";
        if (strcasecmp(name.c_str(), "Connection") == 0 && strcasecmp(value.c_str(), "close") == 0)
          closing = true;
      }
      if (reply.content_length)
        head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
      head += "\r\n";
      bool cut = reply.fault == Reply::Fault::cut_body || reply.fault == Reply::Fault::stall_body;
      std::string_view body = reply.body;
      // Example: body "hello" with fault_at 2 sends "he"; a fault_at beyond the size sends the
      // whole body.
      if (cut) body = body.substr(0, std::min(reply.fault_at, body.size()));
      // Example: body "abcdef" with gate_after 2 sends the head and "ab", waits, then sends
      // "cdef"; head is cleared so it goes out only once.
      if (!reply.gate.empty() && !gate_first) {
        const std::string_view before = body.substr(0, std::min(reply.gate_after, body.size()));
        if (!stream.write(head) || !stream.write(before) || !pass_gate()) goto done;
        head.clear();
        body.remove_prefix(before.size());
      }
      if (reply.fault == Reply::Fault::endless) {
        if (!stream.write(head) || !stream.write(body)) goto done;
        // After the body, 64 KiB blocks of 'x' go out until the server stops or the peer stops
        // taking them.
        const std::string block(64 * 1024, 'x');
        while (!stopping && stream.write(block)) {
        }
        goto done;
      }
      if (reply.fault == Reply::Fault::drip) {
        // The body itself is never sent; only one 'x' every 100 ms.
        if (!stream.write(head)) goto done;
        while (!stopping && stream.write("x"))
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        goto done;
      }
      if (!stream.write(head) || !stream.write(body)) goto done;
      if (reply.fault == Reply::Fault::stall_body) {
        stream.wait_for_close();
        goto done;
      }
      if (reply.fault == Reply::Fault::cut_body) goto done;
      bool http10 = req.request_line.size() >= 8 &&
                    req.request_line.compare(req.request_line.size() - 8, 8, "HTTP/1.0") == 0;
      std::string connection = req.header("Connection");
      // The connection ends when the reply says Connection: close, has no Content-Length (the
      // client must read until close), the client asked to close, or an HTTP/1.0 client did not
      // ask for keep-alive; otherwise the loop serves the next request.
      if (closing || !reply.content_length || strcasecmp(connection.c_str(), "close") == 0 ||
          (http10 && strcasecmp(connection.c_str(), "keep-alive") != 0))
        goto done;
    }
  }
done:
  if (ssl) {
    // ssl is null here when TLS is off or the handshake failed and it was already freed.
    SSL_shutdown(ssl);
    SSL_free(ssl);
  }
  {
    std::lock_guard lock(mutex);
    // Erased and closed under the mutex, so the destructor's shutdown loop never touches a closed
    // or reused descriptor number.
    open_fds.erase(fd);
    close(fd);
  }
}

}  // namespace testing_support
