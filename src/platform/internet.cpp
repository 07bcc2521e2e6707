#include "platform/internet.h"

#include <curl/curl.h>

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/environment.h"
#include "text/percent.h"

namespace platform {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct InternetHandle {
  virtual ~InternetHandle() = default;
};

namespace {

struct SessionSettings {
  std::string agent;
  InternetAccess access = InternetAccess::direct;
  std::string proxy_list;
  std::string bypass_list;
  milliseconds connect_time_out{60000};
  milliseconds idle_time_out{30000};
  milliseconds total_time_out{0};
};

struct Session : InternetHandle {
  SessionSettings settings;
};

struct Connection : InternetHandle {
  SessionSettings settings;
  std::string host;
  int port = 0;
};

struct Request : InternetHandle {
  SessionSettings settings;
  std::string url;
  std::string verb;
  bool http10 = false;
  unsigned flags = 0;

  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  curl_slist* header_list = nullptr;
  std::string body;  // curl reads the body from here while sending
  bool sent = false;

  // Body bytes received and not yet read.
  std::string pending;
  size_t pending_at = 0;
  // Set while internet_read_each runs: body bytes go straight to it.
  const BodyPieces* take = nullptr;
  bool refused = false;  // `take` said no
  // curl holds further body bytes until the reader has taken what is pending,
  // so one busy transfer never piles up megabytes here.
  bool paused = false;

  // The header block of the latest reply (a redirect or 1xx starts a new one).
  std::vector<std::string> header_lines;
  bool have_reply = false;
  bool headers_ended = false;
  int status = 0;

  bool done = false;
  InternetError error = InternetError::none;

  // The idle clock runs only while a connection is up: connecting has its own limit.
  bool connecting = true;
  Clock::time_point started = Clock::now();
  const std::atomic<bool>* cancel = nullptr;
  Clock::time_point last_activity = Clock::now();
  curl_off_t last_upload = 0;

  ~Request() override {
    if (multi && easy) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    curl_slist_free_all(header_list);
  }
};

std::atomic<bool> g_abort_all{false};
thread_local const std::atomic<bool>* t_cancel = nullptr;

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<Request*>(user);
  size_t n = size * count;
  r->last_activity = Clock::now();
  std::string line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.rfind("HTTP/", 0) == 0) {
    r->header_lines.clear();
    r->have_reply = true;
    r->headers_ended = false;
    r->status = 0;
    size_t space = line.find(' ');
    if (space != std::string::npos) r->status = std::atoi(line.c_str() + space + 1);
  }
  // Lines before a reply, or trailers after its body has begun, are not its headers.
  if (!r->have_reply || (r->headers_ended && !line.empty())) return n;
  if (line.empty()) {
    r->headers_ended = true;
  } else {
    r->header_lines.push_back(std::move(line));
  }
  return n;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<Request*>(user);
  size_t n = size * count;
  r->last_activity = Clock::now();
  if (r->take) {
    if ((*r->take)(std::string_view(data, n))) return n;
    r->refused = true;
    return 0;  // curl ends the transfer with a write error
  }
  constexpr size_t kMostPending = 256 * 1024;
  if (r->pending_at == r->pending.size()) {
    r->pending.clear();
    r->pending_at = 0;
  } else if (r->pending.size() - r->pending_at >= kMostPending) {
    r->paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  r->pending.append(data, n);
  return n;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
  auto* r = static_cast<Request*>(user);
  if (ulnow != r->last_upload) {
    r->last_upload = ulnow;
    r->last_activity = Clock::now();
  }
  return 0;
}

int on_socket(void* user, curl_socket_t, curlsocktype) {
  static_cast<Request*>(user)->connecting = true;
  return CURL_SOCKOPT_OK;
}

// Called once the connection (TLS included) is up, before the request goes out.
int on_connected(void* user, char*, char*, int, int) {
  auto* r = static_cast<Request*>(user);
  r->connecting = false;
  r->last_activity = Clock::now();
  return CURL_PREREQFUNC_OK;
}

// The proxy that the session's list names for `scheme`, or "" for none.
std::string proxy_for(const SessionSettings& s, std::string_view scheme) {
  if (s.access != InternetAccess::named_proxy) return {};
  std::string list = s.proxy_list;
  std::replace(list.begin(), list.end(), ';', ' ');
  std::string any;
  size_t from = 0;
  while (from < list.size()) {
    size_t end = list.find(' ', from);
    if (end == std::string::npos) end = list.size();
    std::string entry = list.substr(from, end - from);
    from = end + 1;
    if (entry.empty()) continue;
    size_t eq = entry.find('=');
    if (eq == std::string::npos) {
      if (any.empty()) any = entry;
    } else if (entry.compare(0, eq, scheme) == 0) {
      return entry.substr(eq + 1);
    }
  }
  return any;
}

// Bytes that may not stand raw in a request line are escaped, as a browser does.
std::string escape_object(std::string_view object) {
  return text::percent_escape(object, text::is_visible_ascii);
}

// The caller's header lines, in order. curl drops a header written "Name:"
// with no value, so such a line is handed over as "Name;", which curl sends as
// "Name:". An Expect line of our own stops curl from adding one.
curl_slist* header_list_of(std::string_view headers) {
  curl_slist* list = nullptr;
  bool has_expect = false;
  size_t from = 0;
  while (from <= headers.size()) {
    size_t end = headers.find_first_of("\r\n", from);
    if (end == std::string_view::npos) end = headers.size();
    std::string line(headers.substr(from, end - from));
    from = end + 1;
    if (line.empty()) continue;
    size_t colon = line.find(':');
    if (colon != std::string::npos && line.find_first_not_of(' ', colon + 1) == std::string::npos)
      line = line.substr(0, colon) + ";";
    if (strncasecmp(line.c_str(), "Expect", 6) == 0 && (line[6] == ':' || line[6] == ';'))
      has_expect = true;
    list = curl_slist_append(list, line.c_str());
  }
  if (!has_expect) list = curl_slist_append(list, "Expect:");
  return list;
}

bool has_unread(const Request* r) {
  return r->pending_at < r->pending.size();
}

void finish(Request* r, InternetError error) {
  r->done = true;
  if (r->error == InternetError::none) r->error = error;
}

// Lets curl work for up to about 100 ms; marks the request done when the
// transfer ends or a time-out passes.
void drive(Request* r) {
  if (g_abort_all || (r->cancel && *r->cancel)) return finish(r, InternetError::failed);
  const milliseconds total = r->settings.total_time_out;
  if (total.count() > 0 && Clock::now() - r->started > total)
    return finish(r, InternetError::timed_out);
  if (r->paused && !has_unread(r)) {
    r->paused = false;
    r->last_activity = Clock::now();  // the wait was ours, not the server's
    // May hand over the bytes curl held at once, through on_body.
    if (curl_easy_pause(r->easy, CURLPAUSE_CONT) != CURLE_OK)
      return finish(r, InternetError::failed);
  }
  int running = 0;
  if (curl_multi_perform(r->multi, &running) != CURLM_OK) return finish(r, InternetError::failed);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(r->multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    CURLcode code = msg->data.result;
    if (code == CURLE_OK) return finish(r, InternetError::none);
    return finish(
        r, code == CURLE_OPERATION_TIMEDOUT ? InternetError::timed_out : InternetError::failed);
  }
  if (!r->connecting && Clock::now() - r->last_activity > r->settings.idle_time_out)
    return finish(r, InternetError::timed_out);
  if (!has_unread(r)) curl_multi_poll(r->multi, nullptr, 0, 100, nullptr);
}

bool configure(Request* r, std::string_view headers, std::string_view body, bool send_body) {
  CURL* e = r->easy;
  bool secure = (r->flags & kFlagSecure) != 0;
  std::string proxy = proxy_for(r->settings, secure ? "https" : "http");
  std::string bypass = r->settings.bypass_list;
  std::replace(bypass.begin(), bypass.end(), ';', ',');
  std::string ca = ca_file();

  r->header_list = header_list_of(headers);
  r->body.assign(body);

  curl_easy_setopt(e, CURLOPT_URL, r->url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION,
                   r->http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(e, CURLOPT_USERAGENT, r->settings.agent.c_str());
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, r->header_list);
  // An explicit proxy text (even "") keeps curl away from the proxy variables.
  curl_easy_setopt(e, CURLOPT_PROXY, proxy.c_str());
  curl_easy_setopt(e, CURLOPT_NOPROXY, bypass.c_str());
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, (r->flags & kFlagNoAutoRedirect) ? 0L : 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(std::max<long long>(1, r->settings.connect_time_out.count())));
  // A missing or unreadable extra file must not cost the system store.
  if (!ca.empty() && access(ca.c_str(), R_OK) == 0) {
    // The extra file and the system's certificate folder are both trusted.
    curl_easy_setopt(e, CURLOPT_CAINFO, ca.c_str());
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    curl_easy_setopt(e, CURLOPT_CAPATH, info && info->capath ? info->capath : "/etc/ssl/certs");
  }

  if (send_body || r->verb == "POST") {
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r->body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, r->body.data());
    if (r->verb != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r->verb.c_str());
  } else if (r->verb == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (r->verb != "GET") {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r->verb.c_str());
  }

  // Larger receive pieces than the 16 KB default, as the curl command uses.
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 102400L);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, r);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, r);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, r);
  curl_easy_setopt(e, CURLOPT_SOCKOPTFUNCTION, on_socket);
  curl_easy_setopt(e, CURLOPT_SOCKOPTDATA, r);
  curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, on_connected);
  curl_easy_setopt(e, CURLOPT_PREREQDATA, r);
  return curl_multi_add_handle(r->multi, e) == CURLM_OK;
}

}  // namespace

InternetHandle* internet_open(std::string_view agent, InternetAccess access,
                              std::string_view proxy_list, std::string_view bypass_list,
                              unsigned /*flags*/) {
  global_init();
  auto* s = new Session;
  s->settings.agent = agent;
  s->settings.access = access;
  s->settings.proxy_list = proxy_list;
  s->settings.bypass_list = bypass_list;
  return s;
}

void internet_set_time_outs(InternetHandle* session, milliseconds connect, milliseconds idle) {
  if (auto* s = dynamic_cast<Session*>(session)) {
    s->settings.connect_time_out = connect;
    s->settings.idle_time_out = idle;
  }
}

void internet_set_total_time_out(InternetHandle* session, milliseconds total) {
  if (auto* s = dynamic_cast<Session*>(session)) s->settings.total_time_out = total;
}

InternetHandle* internet_connect(InternetHandle* session, std::string_view host, int port,
                                 std::string_view /*user*/, std::string_view /*password*/,
                                 int service, unsigned /*flags*/) {
  auto* s = dynamic_cast<Session*>(session);
  if (!s || host.empty() || port < 1 || port > 65535 || service != kServiceHttp) return nullptr;
  auto* c = new Connection;
  c->settings = s->settings;
  c->host = host;
  c->port = port;
  return c;
}

InternetHandle* http_open_request(InternetHandle* connection, std::string_view verb,
                                  std::string_view object, std::string_view version,
                                  std::string_view /*referrer*/, unsigned flags) {
  auto* c = dynamic_cast<Connection*>(connection);
  if (!c) return nullptr;
  auto r = std::make_unique<Request>();
  r->settings = c->settings;
  r->verb = verb.empty() ? "GET" : std::string(verb);
  r->http10 = version == "HTTP/1.0";
  r->flags = flags;
  r->cancel = t_cancel;
  std::string host = c->host.find(':') != std::string::npos ? "[" + c->host + "]" : c->host;
  std::string path = escape_object(object);
  if (path.empty() || path[0] != '/') path.insert(0, "/");
  r->url = ((flags & kFlagSecure) ? "https://" : "http://") + host + ":" + std::to_string(c->port) +
           path;
  r->easy = curl_easy_init();
  r->multi = curl_multi_init();
  if (!r->easy || !r->multi) return nullptr;
  return r.release();
}

bool http_send_request(InternetHandle* request, std::string_view headers, std::string_view body,
                       bool send_body) {
  auto* r = dynamic_cast<Request*>(request);
  if (!r || r->sent) return false;
  r->sent = true;
  r->started = Clock::now();
  if (!configure(r, headers, body, send_body)) {
    finish(r, InternetError::failed);
    return false;
  }
  // The reply has begun once body bytes arrive or the transfer is over.
  while (!r->done && !has_unread(r)) drive(r);
  return r->have_reply && (r->error == InternetError::none || has_unread(r));
}

bool internet_read_file(InternetHandle* request, void* buffer, std::size_t size,
                        std::size_t* read) {
  *read = 0;
  auto* r = dynamic_cast<Request*>(request);
  if (!r || !r->sent) return false;
  while (!r->done && !has_unread(r)) drive(r);
  if (!has_unread(r)) return r->error == InternetError::none;
  size_t n = std::min(size, r->pending.size() - r->pending_at);
  std::memcpy(buffer, r->pending.data() + r->pending_at, n);
  r->pending_at += n;
  *read = n;
  return true;
}

bool internet_read_each(InternetHandle* request, const BodyPieces& take) {
  auto* r = dynamic_cast<Request*>(request);
  if (!r || !r->sent) return false;
  if (has_unread(r)) {
    const bool taken = take(std::string_view(r->pending).substr(r->pending_at));
    r->pending.clear();
    r->pending_at = 0;
    if (!taken) return false;
  }
  r->take = &take;
  while (!r->done) drive(r);
  r->take = nullptr;
  return !r->refused && r->error == InternetError::none;
}

std::optional<std::string> http_query_raw_headers(InternetHandle* request, std::size_t capacity) {
  auto* r = dynamic_cast<Request*>(request);
  if (!r || !r->have_reply) return std::nullopt;
  std::string block;
  for (const std::string& line : r->header_lines) block += line + "\r\n";
  block += "\r\n";
  if (block.size() + 1 > capacity) return std::nullopt;
  return block;
}

int http_query_status(InternetHandle* request) {
  auto* r = dynamic_cast<Request*>(request);
  return r && r->have_reply ? r->status : 0;
}

InternetError internet_last_error(InternetHandle* request) {
  auto* r = dynamic_cast<Request*>(request);
  return r ? r->error : InternetError::failed;
}

void internet_set_cancel_flag(InternetHandle* request, const std::atomic<bool>* cancel) {
  if (auto* r = dynamic_cast<Request*>(request)) r->cancel = cancel;
}

CancelScope::CancelScope(const std::atomic<bool>* cancel) : outer_(t_cancel) {
  t_cancel = cancel;
}

CancelScope::~CancelScope() {
  t_cancel = outer_;
}

void internet_abort_all() {
  g_abort_all = true;
}

void internet_close_handle(InternetHandle* handle) {
  delete handle;
}

}  // namespace platform
