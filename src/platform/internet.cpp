#include "platform/internet.h"

#include <curl/curl.h>

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/environment.h"
#include "text/percent.h"

namespace platform {

using Clock = std::chrono::steady_clock;

namespace {

std::atomic<bool> g_abort_all{false};
thread_local const std::atomic<bool>* t_cancel = nullptr;

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One transfer's insides, behind HttpTransfer::State.
struct Transfer {
  HttpExchange exchange;
  std::string url;

  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  curl_slist* header_list = nullptr;
  bool begun = false;

  // Body bytes received and not yet taken.
  std::string pending;
  size_t pending_at = 0;
  bool body_began = false;
  // Set while read_each runs: body bytes go straight to it.
  const BodyPieces* take = nullptr;
  TransferFailure refusal = TransferFailure::none;  // what `take` ended the transfer with
  // curl holds further body bytes until what is pending has been taken, so a
  // busy transfer never piles up megabytes here.
  bool paused = false;

  // The header block of the latest reply (a redirect or 1xx starts a new one).
  std::vector<std::string> header_lines;
  bool have_reply = false;
  bool headers_ended = false;
  int status = 0;

  bool done = false;
  TransferFailure failure = TransferFailure::none;

  // The idle clock runs only while a connection is up: connecting has its own limit.
  bool connecting = true;
  Clock::time_point started = Clock::now();
  Clock::time_point last_activity = Clock::now();
  curl_off_t last_upload = 0;

  ~Transfer() {
    if (multi && easy) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    curl_slist_free_all(header_list);
  }
};

}  // namespace

struct HttpTransfer::State : Transfer {};

namespace {

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<Transfer*>(user);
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
    return n;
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
  auto* r = static_cast<Transfer*>(user);
  size_t n = size * count;
  r->last_activity = Clock::now();
  if (n > 0) r->body_began = true;
  if (r->take) {
    r->refusal = (*r->take)(std::string_view(data, n));
    if (r->refusal == TransferFailure::none) return n;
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
  auto* r = static_cast<Transfer*>(user);
  if (ulnow != r->last_upload) {
    r->last_upload = ulnow;
    r->last_activity = Clock::now();
  }
  return 0;
}

int on_socket(void* user, curl_socket_t, curlsocktype) {
  static_cast<Transfer*>(user)->connecting = true;
  return CURL_SOCKOPT_OK;
}

// Called once the connection (TLS included) is up, before the request goes out.
int on_connected(void* user, char*, char*, int, int) {
  auto* r = static_cast<Transfer*>(user);
  r->connecting = false;
  r->last_activity = Clock::now();
  return CURL_PREREQFUNC_OK;
}

bool has_line_break(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// The exchange's header lines, in order, or false for a line that could not
// stand alone. curl drops a header written "Name:" with no value, so such a
// line is handed over as "Name;", which curl sends as "Name:". An Expect line
// of our own stops curl from adding one.
bool make_header_list(const HttpExchange& x, curl_slist** list) {
  bool has_expect = false;
  for (const auto& [name, value] : x.headers) {
    if (name.empty() || name.find(':') != std::string::npos || has_line_break(name) ||
        has_line_break(value))
      return false;
    const bool blank = value.find_first_not_of(' ') == std::string::npos;
    const std::string line = blank ? name + ";" : name + ": " + value;
    if (strcasecmp(name.c_str(), "Expect") == 0) has_expect = true;
    *list = curl_slist_append(*list, line.c_str());
  }
  if (!has_expect) *list = curl_slist_append(*list, "Expect:");
  return true;
}

// Bytes that may not stand raw in a request line are escaped, as a browser does.
std::string url_of(const HttpExchange& x) {
  std::string host = x.host.find(':') != std::string::npos ? "[" + x.host + "]" : x.host;
  std::string path = text::percent_escape(x.target, text::is_visible_ascii);
  if (path.empty() || path[0] != '/') path.insert(0, "/");
  return (x.secure ? "https://" : "http://") + host + ":" + std::to_string(x.port) + path;
}

bool has_unread(const Transfer* r) {
  return r->pending_at < r->pending.size();
}

void finish(Transfer* r, TransferFailure failure) {
  r->done = true;
  if (r->failure == TransferFailure::none) r->failure = failure;
}

// What a transfer that curl ended with `code` failed with.
TransferFailure failure_of(const Transfer* r, CURLcode code) {
  if (code == CURLE_OK) return r->have_reply ? TransferFailure::none : TransferFailure::unreachable;
  if (code == CURLE_OPERATION_TIMEDOUT) return TransferFailure::timed_out;
  if (code == CURLE_PEER_FAILED_VERIFICATION) return TransferFailure::untrusted;
  if (code == CURLE_WRITE_ERROR && r->refusal != TransferFailure::none) return r->refusal;
  return r->body_began ? TransferFailure::cut : TransferFailure::unreachable;
}

// Lets curl work for up to about 100 ms; marks the transfer done when it ends
// or a time-out passes.
void drive(Transfer* r) {
  const HttpExchange& x = r->exchange;
  if (g_abort_all || (x.cancel && *x.cancel)) return finish(r, TransferFailure::cancelled);
  if (x.total_time_out.count() > 0 && Clock::now() - r->started > x.total_time_out)
    return finish(r, TransferFailure::timed_out);
  if (r->paused && !has_unread(r)) {
    r->paused = false;
    r->last_activity = Clock::now();  // the wait was ours, not the server's
    // May hand over the bytes curl held at once, through on_body.
    if (curl_easy_pause(r->easy, CURLPAUSE_CONT) != CURLE_OK)
      return finish(r, failure_of(r, CURLE_RECV_ERROR));
  }
  int running = 0;
  if (curl_multi_perform(r->multi, &running) != CURLM_OK)
    return finish(r, failure_of(r, CURLE_RECV_ERROR));
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(r->multi, &left)) {
    if (msg->msg == CURLMSG_DONE) return finish(r, failure_of(r, msg->data.result));
  }
  if (!r->connecting && Clock::now() - r->last_activity > x.idle_time_out)
    return finish(r, TransferFailure::timed_out);
  if (!has_unread(r)) curl_multi_poll(r->multi, nullptr, 0, 100, nullptr);
}

bool configure(Transfer* r) {
  const HttpExchange& x = r->exchange;
  if (x.host.empty() || x.port < 1 || x.port > 65535) return false;
  if (!make_header_list(x, &r->header_list)) return false;
  r->easy = curl_easy_init();
  r->multi = curl_multi_init();
  if (!r->easy || !r->multi) return false;
  r->url = url_of(x);
  const std::string ca = ca_file();

  CURL* e = r->easy;
  curl_easy_setopt(e, CURLOPT_URL, r->url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION,
                   x.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
  if (!x.agent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, x.agent.c_str());
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, r->header_list);
  // An explicit empty proxy keeps curl away from the proxy variables.
  curl_easy_setopt(e, CURLOPT_PROXY, "");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, x.follow_redirects ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(std::max<long long>(1, x.connect_time_out.count())));
  // A missing or unreadable extra file must not cost the system store.
  if (!ca.empty() && access(ca.c_str(), R_OK) == 0) {
    // The extra file and the system's certificate folder are both trusted.
    curl_easy_setopt(e, CURLOPT_CAINFO, ca.c_str());
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    curl_easy_setopt(e, CURLOPT_CAPATH, info && info->capath ? info->capath : "/etc/ssl/certs");
  }

  if (x.body || x.verb == "POST") {
    const std::string_view body = x.body ? std::string_view(*x.body) : std::string_view("");
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.data());
    if (x.verb != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, x.verb.c_str());
  } else if (x.verb == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (x.verb != "GET") {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, x.verb.c_str());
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

HttpTransfer::HttpTransfer(HttpExchange exchange) : state_(std::make_unique<State>()) {
  global_init();
  state_->exchange = std::move(exchange);
  if (!state_->exchange.cancel) state_->exchange.cancel = t_cancel;
}

HttpTransfer::~HttpTransfer() = default;

bool HttpTransfer::begin() {
  Transfer* r = state_.get();
  if (r->begun) return false;
  r->begun = true;
  r->started = Clock::now();
  if (!configure(r)) {
    finish(r, TransferFailure::unreachable);
    return false;
  }
  // The reply has begun once body bytes arrive or the transfer is over.
  while (!r->done && !has_unread(r)) drive(r);
  return r->have_reply && (r->failure == TransferFailure::none || has_unread(r));
}

TransferFailure HttpTransfer::read_each(const BodyPieces& take) {
  Transfer* r = state_.get();
  if (!r->begun) return TransferFailure::unreachable;
  if (has_unread(r)) {
    const TransferFailure taken = take(std::string_view(r->pending).substr(r->pending_at));
    r->pending.clear();
    r->pending_at = 0;
    if (taken != TransferFailure::none) {
      finish(r, taken);
      return r->failure;
    }
  }
  r->take = &take;
  while (!r->done) drive(r);
  r->take = nullptr;
  return r->failure;
}

int HttpTransfer::status() const {
  return state_->have_reply ? state_->status : 0;
}

std::vector<std::string> HttpTransfer::header_lines() const {
  return state_->header_lines;
}

TransferFailure HttpTransfer::failure() const {
  return state_->failure;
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

}  // namespace platform
