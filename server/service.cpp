#include "server/service.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "server/address_filter.h"
#include "server/routes.h"
#include "server/text_codec.h"

namespace server {
namespace {

using Clock = std::chrono::steady_clock;

// Slow and idle clients cost a socket each, never a thread: the server runs a
// few event loops (epoll), each serving many connections.
constexpr unsigned kEventThreads = 4;
constexpr int kListenBacklog = 1024;
// A client that takes no part in its connection for this long (e.g. does not
// read a file it asked for) loses it.
constexpr unsigned kIdleSeconds = 60;
constexpr size_t kRequestMemory = 64 * 1024;

const char* status_text(int status) {
  switch (status) {
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 413:
      return "Content Too Large";
    case 416:
      return "Range Not Satisfiable";
    case 500:
      return "Internal Server Error";
    default:
      return "Error";
  }
}

std::string address_text(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = "?";
  if (!address) return text;
  if (address->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  } else if (address->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) {
      inet_ntop(AF_INET, v6->sin6_addr.s6_addr + 12, text, sizeof text);
    } else {
      inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    }
  }
  return text;
}

std::optional<std::string> read_text_file(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A peer that has closed its side is let go this long after the close is
// seen, unless a request it sent just before is being answered by then.
constexpr auto kPeerGoneGrace = std::chrono::milliseconds(100);
constexpr auto kSweepPeriod = std::chrono::milliseconds(50);

// One open connection, watched for the header deadline and its peer's close.
struct Connection {
  std::uint64_t id = 0;  // in order of connecting
  int fd = -1;
  std::string address;
  bool headers_in = false;          // a request's headers have come
  bool in_request = false;          // headers complete, reply under way
  bool served = false;              // a request was answered in full
  Clock::time_point waiting_since;  // connected or last reply finished
  bool peer_gone = false;
  Clock::time_point peer_gone_at;
  bool cut = false;
};

// One request, from its request line to the end of its reply.
struct Exchange {
  std::string target;
  bool headers_seen = false;
  Clock::time_point start = Clock::now();
  // What was queued, logged once the reply has ended.
  bool answered = false;
  std::string method, client;
  int status = 0;
  std::int64_t bytes = 0;
  std::shared_ptr<std::int64_t> file_bytes_read;  // set for a file body
};

// A file body, read as it goes out. The connection's own buffer takes a block
// at a time, so a reply costs no more memory than a small one.
struct FileBody {
  int fd = -1;
  std::int64_t offset = 0;
  std::int64_t length = 0;
  std::shared_ptr<std::int64_t> read;
};
constexpr size_t kFileBlock = 32 * 1024;

ssize_t read_file_body(void* cls, std::uint64_t pos, char* buffer, size_t max) {
  auto* body = static_cast<FileBody*>(cls);
  const auto at = static_cast<std::int64_t>(pos);
  if (at >= body->length) return MHD_CONTENT_READER_END_OF_STREAM;
  const auto want = static_cast<size_t>(std::min<std::int64_t>(body->length - at, max));
  ssize_t n = 0;
  do {
    n = ::pread(body->fd, buffer, want, body->offset + at);
  } while (n < 0 && errno == EINTR);
  // A file cut short while it is served can never give the length promised in
  // the headers: end the connection now rather than leave the client waiting.
  if (n <= 0) return MHD_CONTENT_READER_END_WITH_ERROR;
  *body->read = at + n;
  return n;
}

void free_file_body(void* cls) {
  auto* body = static_cast<FileBody*>(cls);
  ::close(body->fd);
  delete body;
}

// True when the request announces a body; a zero Content-Length is none.
bool announces_body(MHD_Connection* connection) {
  if (MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING)) {
    return true;
  }
  const char* length =
      MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
  if (!length) return false;
  const std::string_view text(length);
  return text.find_first_not_of("0 \t") != std::string_view::npos;
}

}  // namespace

struct CatalogueService::Impl {
  Impl(const Options& o, Library& l, RequestLog& g) : options(o), log(g), routes(o, l, g) {}
  ~Impl() {
    if (daemon) MHD_stop_daemon(daemon);
    if (listen_fd >= 0) ::close(listen_fd);
    stop_sweeper();
    if (peer_watch >= 0) ::close(peer_watch);
    if (sweeper_wake >= 0) ::close(sweeper_wake);
  }

  const Options& options;
  RequestLog& log;
  CatalogueRoutes routes;
  AddressFilter allowed;
  int listen_fd = -1;  // ours until the daemon starts
  int port = 0;
  MHD_Daemon* daemon = nullptr;
  std::string cert_pem, key_pem;

  std::mutex state_mutex;
  std::condition_variable state_changed;
  bool stopping = false;
  bool sweeper_done = false;
  std::thread sweeper;

  std::mutex connections_mutex;
  std::map<std::uint64_t, Connection*> connections;  // oldest first
  std::uint64_t next_connection_id = 1;
  unsigned connection_limit = 0;
  int peer_watch = -1;  // epoll: which peers have closed their side
  int sweeper_wake = -1;

  // Shuts the socket down; the event loop sees the end and closes it. Under
  // connections_mutex.
  static void cut(Connection* c) {
    if (c->cut || c->fd < 0) return;
    ::shutdown(c->fd, SHUT_RDWR);
    c->cut = true;
  }
  // Makes room for `fresh` when its address, or the service, is at its limit:
  // the oldest connections that never had a request answered go first (a
  // connection that sends a whole request at once is answered before it is
  // the oldest); `fresh` itself goes when there are no others. Under
  // connections_mutex.
  void make_room(Connection* fresh);

  bool open_listen_socket(std::string& error);
  bool start(std::string& error);
  void sweep_loop();
  void stop_sweeper() {
    {
      std::lock_guard lock(state_mutex);
      sweeper_done = true;
    }
    state_changed.notify_all();
    if (sweeper_wake >= 0) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const auto n = ::write(sweeper_wake, &one, sizeof one);
    }
    if (sweeper.joinable()) sweeper.join();
  }

  static MHD_Result accept_policy(void* cls, const sockaddr* address, socklen_t) {
    return static_cast<Impl*>(cls)->allowed.allows(address) ? MHD_YES : MHD_NO;
  }

  static void notify_connection(void* cls, MHD_Connection* connection, void** socket_context,
                                MHD_ConnectionNotificationCode code) {
    auto* self = static_cast<Impl*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      auto* c = new Connection;
      if (const auto* info =
              MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD)) {
        c->fd = info->connect_fd;
        // Headers and body go out as soon as they are written, not 40 ms later.
        const int one = 1;
        setsockopt(c->fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      }
      if (const auto* info =
              MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS)) {
        c->address = address_text(info->client_addr);
      }
      c->waiting_since = Clock::now();
      std::lock_guard lock(self->connections_mutex);
      c->id = self->next_connection_id++;
      self->connections.emplace(c->id, c);
      *socket_context = c;
      if (c->fd >= 0) {
        // The library may not notice a close that came with the request's
        // first bytes until the header deadline; this watch does at once.
        epoll_event watch{};
        watch.events = EPOLLRDHUP;
        watch.data.u64 = c->id;
        epoll_ctl(self->peer_watch, EPOLL_CTL_ADD, c->fd, &watch);
      }
      self->make_room(c);
    } else if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
      // The library closes the socket only after this returns, so the sweeper,
      // which holds the same lock, never touches a reused descriptor.
      auto* c = static_cast<Connection*>(*socket_context);
      if (!c) return;
      std::lock_guard lock(self->connections_mutex);
      if (c->fd >= 0) epoll_ctl(self->peer_watch, EPOLL_CTL_DEL, c->fd, nullptr);
      self->connections.erase(c->id);
      delete c;
      *socket_context = nullptr;
    }
  }

  static Connection* connection_of(MHD_Connection* connection) {
    const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<Connection*>(info->socket_context) : nullptr;
  }

  static void* request_line(void*, const char* uri, MHD_Connection*) {
    auto* exchange = new Exchange;
    exchange->target = uri ? uri : "";
    return exchange;
  }

  static void request_completed(void* cls, MHD_Connection* connection, void** request_context,
                                MHD_RequestTerminationCode how) {
    auto* self = static_cast<Impl*>(cls);
    std::unique_ptr<Exchange> exchange(static_cast<Exchange*>(*request_context));
    *request_context = nullptr;
    if (exchange && exchange->answered) {
      // A reply that ended early is logged with the bytes that went out.
      std::int64_t bytes = exchange->bytes;
      if (how != MHD_REQUEST_TERMINATED_COMPLETED_OK && exchange->file_bytes_read) {
        bytes = std::min(bytes, *exchange->file_bytes_read);
      }
      const auto elapsed =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - exchange->start);
      self->log.request(exchange->client, exchange->method, exchange->target, exchange->status,
                        bytes, elapsed.count());
    }
    std::lock_guard lock(self->connections_mutex);
    if (Connection* c = connection_of(connection)) {
      c->served = c->served || how == MHD_REQUEST_TERMINATED_COMPLETED_OK;
      c->headers_in = false;
      c->in_request = false;
      c->waiting_since = Clock::now();
    }
  }

  static MHD_Result add_header(void* cls, MHD_ValueKind, const char* key, const char* value) {
    static_cast<NameValues*>(cls)->emplace_back(key ? key : "", value ? value : "");
    return MHD_YES;
  }

  static MHD_Result answer(void* cls, MHD_Connection* connection, const char*, const char* method,
                           const char*, const char*, size_t* upload_size, void** request_context) {
    auto* self = static_cast<Impl*>(cls);
    auto* exchange = static_cast<Exchange*>(*request_context);
    if (!exchange) *request_context = exchange = new Exchange;
    bool has_body = false;
    if (!exchange->headers_seen) {
      // The library calls once when the headers are in; answering then would
      // end the connection after the reply, so the reply waits for the next
      // call. A body is never read: a request with one is refused now, before
      // its body comes, and the connection ends after the refusal.
      exchange->headers_seen = true;
      {
        std::lock_guard lock(self->connections_mutex);
        if (Connection* c = connection_of(connection)) c->headers_in = true;
      }
      has_body = announces_body(connection);
      if (!has_body) return MHD_YES;
    }
    {
      std::lock_guard lock(self->connections_mutex);
      if (Connection* c = connection_of(connection)) c->in_request = true;
    }
    *upload_size = 0;

    HttpRequest req;
    req.has_body = has_body;
    req.method = method ? method : "";
    req.target = exchange->target;
    parse_target(req.target, req.path, req.query);
    MHD_get_connection_values(connection, MHD_HEADER_KIND, add_header, &req.headers);
    if (const auto* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS)) {
      req.remote_addr = address_text(info->client_addr);
    }
    HttpReply reply = self->routes.handle(req);
    if (reply.status >= 400 && reply.body.empty() && reply.status != 416) {
      reply.body = std::to_string(reply.status) + " " + status_text(reply.status) + "\n";
      reply.content_type = "text/plain; charset=utf-8";
    }

    MHD_Response* response = nullptr;
    std::int64_t bytes = static_cast<std::int64_t>(reply.body.size());
    std::shared_ptr<std::int64_t> file_bytes_read;
    if (reply.file_fd >= 0 && reply.file_length > 0) {
      bytes = reply.file_length;
      auto* body = new FileBody{reply.release_file(), reply.file_offset, reply.file_length,
                                std::make_shared<std::int64_t>(0)};
      file_bytes_read = body->read;
      response = MHD_create_response_from_callback(static_cast<std::uint64_t>(bytes), kFileBlock,
                                                   &read_file_body, body, &free_file_body);
      if (!response) free_file_body(body);
    } else {
      if (reply.file_fd >= 0) bytes = 0;
      response = MHD_create_response_from_buffer(reply.body.size(), reply.body.data(),
                                                 MHD_RESPMEM_MUST_COPY);
    }
    if (!response) return MHD_NO;
    if (!reply.content_type.empty()) {
      MHD_add_response_header(response, "Content-Type", reply.content_type.c_str());
    }
    for (const auto& [name, value] : reply.headers) {
      MHD_add_response_header(response, name.c_str(), value.c_str());
    }
    const MHD_Result queued =
        MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
    MHD_destroy_response(response);
    if (queued == MHD_YES) {
      exchange->answered = true;
      exchange->method = std::move(req.method);
      exchange->client = std::move(req.remote_addr);
      exchange->status = reply.status;
      exchange->bytes = bytes;
      exchange->file_bytes_read = std::move(file_bytes_read);
    }
    return queued;
  }

  static void library_message(void* cls, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    std::string line = text;
    while (!line.empty() && line.back() == '\n') line.pop_back();
    static_cast<Impl*>(cls)->log.note("http: " + printable_for_log(line));
  }
};

bool CatalogueService::Impl::open_listen_socket(std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(options.port);
  if (getaddrinfo(options.host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
    error = "cannot listen on " + options.host + ":" + service + ": unknown address";
    return false;
  }
  for (addrinfo* a = found; a && listen_fd < 0; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) continue;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, kListenBacklog) == 0) {
      listen_fd = fd;
    } else {
      ::close(fd);
    }
  }
  freeaddrinfo(found);
  if (listen_fd < 0) {
    error = "cannot listen on " + options.host + ":" + service;
    return false;
  }
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  getsockname(listen_fd, reinterpret_cast<sockaddr*>(&bound), &length);
  port = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                     : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  return true;
}

bool CatalogueService::Impl::start(std::string& error) {
  // Every connection holds a descriptor; use all the process may have.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  getrlimit(RLIMIT_NOFILE, &files);
  const rlim_t usable = files.rlim_cur > 100 ? files.rlim_cur - 64 : 36;
  // The service makes room below its own limit; the library's, higher, only
  // guards the descriptors while connections that were cut are closing.
  connection_limit = static_cast<unsigned>(std::min<rlim_t>(4000, usable / 2));
  const auto library_limit = static_cast<unsigned>(std::min<rlim_t>(16000, usable));
  peer_watch = epoll_create1(EPOLL_CLOEXEC);
  sweeper_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (peer_watch < 0 || sweeper_wake < 0) {
    error = "cannot watch connections";
    return false;
  }
  epoll_event wake{};
  wake.events = EPOLLIN;
  wake.data.u64 = 0;  // connection ids start at 1
  epoll_ctl(peer_watch, EPOLL_CTL_ADD, sweeper_wake, &wake);

  std::vector<MHD_OptionItem> items = {
      {MHD_OPTION_EXTERNAL_LOGGER, reinterpret_cast<intptr_t>(&Impl::library_message), this},
      {MHD_OPTION_LISTEN_SOCKET, listen_fd, nullptr},
      {MHD_OPTION_THREAD_POOL_SIZE, kEventThreads, nullptr},
      {MHD_OPTION_CONNECTION_LIMIT, library_limit, nullptr},
      {MHD_OPTION_CONNECTION_TIMEOUT, kIdleSeconds, nullptr},
      {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(kRequestMemory), nullptr},
      {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&Impl::notify_connection), this},
      {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&Impl::request_completed), this},
      {MHD_OPTION_URI_LOG_CALLBACK, reinterpret_cast<intptr_t>(&Impl::request_line), this},
  };
  // ITC: connections handed in by add_connection() are served at once.
  unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ERROR_LOG | MHD_USE_ITC;
  if (!options.cert.empty()) {
    const auto cert = read_text_file(options.cert);
    const auto key = read_text_file(options.key);
    if (!cert || !key || !MHD_is_feature_supported(MHD_FEATURE_TLS)) {
      error = "cannot load the certificate " + options.cert + " and key " + options.key;
      return false;
    }
    cert_pem = *cert;
    key_pem = *key;
    flags |= MHD_USE_TLS;
    items.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, cert_pem.data()});
    items.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, key_pem.data()});
  }
  items.push_back({MHD_OPTION_END, 0, nullptr});
  daemon = MHD_start_daemon(flags, 0, &Impl::accept_policy, this, &Impl::answer, this,
                            MHD_OPTION_ARRAY, items.data(), MHD_OPTION_END);
  if (!daemon) {
    error = options.cert.empty()
                ? "cannot serve on " + options.host + ":" + std::to_string(port)
                : "cannot load the certificate " + options.cert + " and key " + options.key;
    return false;
  }
  listen_fd = -1;  // the daemon's now
  sweeper = std::thread([this] { sweep_loop(); });
  return true;
}

void CatalogueService::Impl::make_room(Connection* fresh) {
  int from_address = 0, all = 0;
  for (const auto& [id, c] : connections) {
    if (c->cut) continue;
    ++all;
    if (c->address == fresh->address) ++from_address;
  }
  const auto evictable = [](const Connection* c) {
    return !c->cut && !c->served && !c->headers_in && !c->in_request;
  };
  while (from_address > options.per_address) {
    for (const auto& [id, c] : connections) {
      if (c->address == fresh->address && evictable(c)) {
        cut(c);
        break;
      }
    }
    --from_address;
    --all;
  }
  while (all > static_cast<int>(connection_limit)) {
    for (const auto& [id, c] : connections) {
      if (evictable(c)) {
        cut(c);
        break;
      }
    }
    --all;
  }
}

// Ends connections whose client has not sent a whole request's headers in
// time (trickling a byte now and then earns no extra time), and those whose
// peer has closed its side while no request of theirs is under way.
void CatalogueService::Impl::sweep_loop() {
  const auto deadline = std::chrono::seconds(options.header_seconds);
  auto next_sweep = Clock::now();
  epoll_event events[64];
  for (;;) {
    {
      std::lock_guard lock(state_mutex);
      if (sweeper_done) return;
    }
    const auto wait =
        std::chrono::duration_cast<std::chrono::milliseconds>(next_sweep - Clock::now());
    const int n =
        epoll_wait(peer_watch, events, 64, static_cast<int>(std::max<long>(0, wait.count())));
    const auto now = Clock::now();
    std::lock_guard connections_lock(connections_mutex);
    for (int i = 0; i < n; ++i) {
      // A copy: the kernel's event layout is packed, its members unaligned.
      const std::uint64_t id = events[i].data.u64;
      if (id == 0) continue;  // woken to stop
      const auto it = connections.find(id);
      if (it == connections.end()) continue;
      Connection* c = it->second;
      // Reported until the socket closes: once is enough.
      epoll_ctl(peer_watch, EPOLL_CTL_DEL, c->fd, nullptr);
      if (!c->peer_gone) {
        c->peer_gone = true;
        c->peer_gone_at = now;
      }
    }
    if (now < next_sweep) continue;
    next_sweep = now + kSweepPeriod;
    for (const auto& [id, c] : connections) {
      if (c->in_request || c->headers_in || c->cut || c->fd < 0) continue;
      if (now - c->waiting_since >= deadline ||
          (c->peer_gone && now - c->peer_gone_at >= kPeerGoneGrace)) {
        cut(c);
      }
    }
  }
}

CatalogueService::CatalogueService(const Options& options, Library& library, RequestLog& log)
    : impl_(std::make_unique<Impl>(options, library, log)) {}

CatalogueService::~CatalogueService() = default;

bool CatalogueService::bind(std::string& error) {
  if (impl_->options.allow.empty()) {
    impl_->allowed = AddressFilter::defaults_for(impl_->options.host);
  } else if (!impl_->allowed.add(impl_->options.allow)) {
    error = "bad --allow " + impl_->options.allow;
    return false;
  }
  if (!impl_->open_listen_socket(error)) return false;
  impl_->routes.set_port(impl_->port);
  return impl_->start(error);
}

bool CatalogueService::add_connection(int fd, const sockaddr* address, socklen_t length) {
  if (!impl_->daemon) {
    ::close(fd);
    return false;
  }
  return MHD_add_connection(impl_->daemon, fd, address, length) == MHD_YES;
}

int CatalogueService::port() const {
  return impl_->port;
}

bool CatalogueService::run() {
  if (!impl_->daemon) return false;
  {
    std::unique_lock lock(impl_->state_mutex);
    impl_->state_changed.wait(lock, [this] { return impl_->stopping; });
  }
  impl_->stop_sweeper();
  MHD_stop_daemon(impl_->daemon);
  impl_->daemon = nullptr;
  return true;
}

bool CatalogueService::stop() {
  std::lock_guard lock(impl_->state_mutex);
  if (!impl_->daemon) return false;
  impl_->stopping = true;
  impl_->state_changed.notify_all();
  return true;
}

}  // namespace server
