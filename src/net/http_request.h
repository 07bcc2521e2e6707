#pragma once
// The program's one HTTP(S) request routine. Every call opens its own session,
// connection and request and closes them before it returns: nothing is shared
// between calls, so calls from several threads are independent. The plain
// calls block until the whole reply has been read or a time-out has passed:
// they are for worker threads. The window thread uses the _async forms, which
// return at once and hand the reply to a completion on the window thread
// (platform/window_thread.h). Bodies are bytes that may hold NUL.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace net {

// The agent text of every request whose headers name no User-Agent.
inline constexpr std::string_view kFixedUserAgent =
    "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1; Zuvo; .NET CLR 2.0.50727; .NET CLR "
    "3.0.04506.648; .NET CLR 3.5.21022)";

// The optional arguments of a request, and the texts it writes back. To carry
// a cookie jar across calls, pass the previous call's `cookies` on (and give
// `headers` afresh: it comes back with the defaults appended).
// Why an exchange gave no reply.
enum class Failure {
  none,         // a reply came (of any status)
  unreachable,  // no connection, or the connection was lost before a reply
  timed_out,    // a time-out passed
  cut,          // the reply began and then broke off
};

struct RequestArgs {
  // 1 sends "POST"; any other value "GET". Any non-zero value sends a body.
  int method = 0;
  // Body as text, used only when `post_bytes` is empty.
  std::string post_text;
  // in/out: sent as the Cookie header when not empty; afterwards the merged jar.
  std::string cookies;
  // out: the name=value parts of the reply's Set-Cookie lines, joined by ";".
  std::string set_cookies;
  // in/out: extra request header lines joined by "\r\n" (no trailing break);
  // afterwards the whole header text that was sent (defaults appended).
  std::string headers;
  // out: the reply's Location value; the whole raw header block when it has none.
  std::string location;
  // true: a redirect reply is returned as it is instead of being followed.
  bool no_redirect = false;
  // in/out: body as bytes; when empty on a body-sending request it is set to
  // the bytes of `post_text`.
  std::string post_bytes;
  // Present: the session uses the named proxy "http=" + this text (empty: no
  // proxy). Absent: direct. Proxy environment variables are never used.
  std::optional<std::string> proxy;
  // out: the raw reply header block, lines joined by "\r\n", ending with an
  // empty line; 5000 spaces when there is no reply or the block does not fit.
  std::string raw_headers;
  // out: why there was no whole reply; `none` when there was.
  Failure failure = Failure::none;
};

// Sends one request to `url` and returns the reply body (any status), or ""
// when the request could not be made or timed out. Cookie, header, location
// and raw-header outputs are written into `args` (not touched when no request
// could be opened).
std::string http_request(const std::string& url, RequestArgs& args);

// http_request with every argument present (an absent `proxy` becomes ""),
// returning the body as text: the bytes before the first NUL.
std::string fetch_text(const std::string& url, RequestArgs& args);
// The common GET: no body, no cookies, no extra headers.
std::string fetch_text(const std::string& url);

// A text reply and the request's written-back arguments.
struct TextReply {
  std::string body;
  RequestArgs args;
};
// fetch_text on a worker; `done` runs on the window thread (dropped when the
// program ends first).
void fetch_text_async(std::string url, RequestArgs args, std::function<void(TextReply)> done);

// The bytes of a plain HTTP/1.0 GET of `url` with only "Accept: */*" (no
// cookies, no default headers; redirects followed). "" for an empty URL, a
// failed or cut transfer, a time-out or an error status (400 and above).
std::string read_url_bytes(const std::string& url);
// read_url_bytes on a worker, `done` on the window thread.
void read_url_bytes_async(std::string url, std::function<void(std::string)> done);

// How long a request may wait: `connect` for the connection (TLS included),
// `idle` without a single byte moving, `total` for the whole of a text reply
// (http_request, read_url_bytes; a file download has no overall limit).
// Applies to every later request of the process; defaults 60 s, 30 s and
// 120 s. Tests set them lower.
struct TimeOuts {
  std::chrono::milliseconds connect{60000};
  std::chrono::milliseconds idle{30000};
  std::chrono::milliseconds total{120000};
};
void set_time_outs(TimeOuts time_outs);
TimeOuts time_outs();

}  // namespace net
