#pragma once
// The internet client, handle by handle: a session carries the agent text,
// proxy and time-outs; a connection names a server; a request is one HTTP(S)
// exchange on one fresh libcurl easy handle (no reuse, no cookie engine).
// Every call is synchronous; only `http_send_request` and `internet_read_file`
// wait on the network, never longer than the session's time-outs.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Opaque; one type serves session, connection and request handles.
struct InternetHandle;

enum class InternetAccess { direct, named_proxy };

// Request flags (bit values as the program has always passed them).
inline constexpr unsigned kFlagReload = 0x80000000u;
inline constexpr unsigned kFlagNeedFile = 0x10u;
inline constexpr unsigned kFlagNoCookies = 0x80000u;
inline constexpr unsigned kFlagNoAutoRedirect = 0x200000u;
inline constexpr unsigned kFlagSecure = 0x800000u;
inline constexpr unsigned kFlagIgnoreRedirectToHttps = 0x4000u;

inline constexpr int kServiceHttp = 3;

// A session. `proxy_list` (named_proxy only): entries separated by spaces or
// ";", each "scheme=host[:port]" or a bare "host[:port]" for every scheme; an
// entry with no host means no proxy. Never null on this platform.
InternetHandle* internet_open(std::string_view agent, InternetAccess access,
                              std::string_view proxy_list, std::string_view bypass_list,
                              unsigned flags);
// Time-outs for every later request of `session`: to connect (TLS included)
// and without a byte moving either way. Defaults 60 s and 30 s.
void internet_set_time_outs(InternetHandle* session, std::chrono::milliseconds connect,
                            std::chrono::milliseconds idle);
// The longest a request of `session` may take from sending to its last
// byte, however steadily bytes arrive; zero (the default) for no limit.
void internet_set_total_time_out(InternetHandle* session, std::chrono::milliseconds total);
// A connection to `host` (no port in it) on `port`. Nothing is sent yet, so a
// dead server shows only when the request is sent. Null for an empty host or a
// port outside 1..65535, or a non-session handle.
InternetHandle* internet_connect(InternetHandle* session, std::string_view host, int port,
                                 std::string_view user, std::string_view password, int service,
                                 unsigned flags);
// A request for `object` (path and query) with `verb` and `version`
// ("HTTP/1.1" or "HTTP/1.0"). kFlagSecure selects TLS, verified against the
// system store plus TUNEWELL_CA_FILE. Redirects (http→https included) are
// followed unless kFlagNoAutoRedirect. Null on a bad handle.
InternetHandle* http_open_request(InternetHandle* connection, std::string_view verb,
                                  std::string_view object, std::string_view version,
                                  std::string_view referrer, unsigned flags);
// Sends the request with `headers` (lines joined by "\r\n", sent in that
// order) and, when `send_body`, the bytes of `body` (possibly none). Waits
// until the reply has begun: true when its headers arrived.
bool http_send_request(InternetHandle* request, std::string_view headers, std::string_view body,
                       bool send_body);
// Copies up to `size` bytes of the reply body into `buffer` and sets `*read`.
// Waits for data; `*read` 0 with true means the body is complete; false means
// the transfer failed (cut, refused, timed out) and `*read` is 0.
bool internet_read_file(InternetHandle* request, void* buffer, std::size_t size, std::size_t* read);
// Hands the rest of the reply body to `take`, piece by piece as it arrives and
// without a copy in between (a download going to disk). True when the body is
// complete; false when the transfer failed or `take` returned false.
using BodyPieces = std::function<bool(std::string_view piece)>;
bool internet_read_each(InternetHandle* request, const BodyPieces& take);
// The final reply's header block: status line and header lines joined by
// "\r\n", ending with an empty line. Nullopt when there was no reply or the
// block with its terminating NUL needs more than `capacity` bytes.
std::optional<std::string> http_query_raw_headers(InternetHandle* request, std::size_t capacity);
// The final reply's status code, 0 when there was none.
int http_query_status(InternetHandle* request);

enum class InternetError { none, timed_out, failed };
// Why the last send or read of `request` failed.
InternetError internet_last_error(InternetHandle* request);

// Makes `request` fail as soon as `*cancel` turns true (checked at least ten
// times a second while it waits; the flag must outlive the request).
void internet_set_cancel_flag(InternetHandle* request, const std::atomic<bool>* cancel);

// While it lives, every request opened on this thread gets `cancel` as its
// cancel flag (internet_set_cancel_flag) unless one is set on it.
class CancelScope {
 public:
  explicit CancelScope(const std::atomic<bool>* cancel);
  ~CancelScope();
  CancelScope(const CancelScope&) = delete;
  CancelScope& operator=(const CancelScope&) = delete;

 private:
  const std::atomic<bool>* outer_;
};

// Makes every transfer of the process, running or later, fail at once: the
// program is ending.
void internet_abort_all();

// Frees any handle; null is fine. Close requests before their connection and
// session.
void internet_close_handle(InternetHandle* handle);

}  // namespace platform
