#pragma once
// The program's HTTP(S) requests. A Request says what to send; fetch sends it
// on a connection of its own and returns a Result: the reply, or why there was
// none. Nothing is shared between calls, so calls from several threads are
// independent. The plain calls block until the whole reply has been read or a
// time-out has passed: they are for worker threads. The window thread uses
// the _async forms, which return at once and hand the result to a completion
// on the window thread (platform/window_thread.h).
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/internet.h"

namespace net {

// The program's one failure type, for requests and downloads alike.
using Failure = platform::TransferFailure;

// The agent text of every request whose headers name no User-Agent.
inline constexpr std::string_view kFixedUserAgent =
    "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1; Zuvo; .NET CLR 2.0.50727; .NET CLR "
    "3.0.04506.648; .NET CLR 3.5.21022)";

// How long a request may wait: `connect` for the connection (TLS included),
// `idle` without a single byte moving, `total` for the whole of a reply read
// into memory (a file download has no overall limit).
struct TimeOuts {
  std::chrono::milliseconds connect{60000};
  std::chrono::milliseconds idle{30000};
  std::chrono::milliseconds total{120000};
};
// The time-outs of every later request that brings none of its own, and of
// every download and read_url_bytes. Tests set them lower.
void set_time_outs(TimeOuts time_outs);
TimeOuts time_outs();

// Limits of the replies read into memory, by kind.
inline constexpr std::size_t kTextReplyLimit = 4 << 20;  // search and chart pages, lyrics
inline constexpr std::size_t kLinkReplyLimit = 64 << 10;
inline constexpr std::size_t kPictureLimit = 16 << 20;

struct Header {
  std::string name;
  std::string value;
  friend bool operator==(const Header&, const Header&) = default;
};
// In the order they are sent or came; a name may come more than once.
using Headers = std::vector<Header>;

// The value of the first header called `name` (in any case), or nullopt.
std::optional<std::string> header_value(const Headers& headers, std::string_view name);

enum class Method { get, post };
enum class Redirects {
  follow,  // up to 10, http to https included; the result is the last reply's
  keep,    // a redirect reply is the result (its Location says where)
};

struct Request {
  std::string url{};  // "http://" when it names no scheme; "https" in any case for TLS
  Method method = Method::get;
  // Sent first, in this order, after Host and the User-Agent line (a
  // User-Agent among them takes that line's place). After them go the
  // defaults whose names (in any case) are not among them, in this order:
  // Referer (the URL), "Accept: */*", "Accept-Language: zh-cn" and
  // "Content-Type: application/x-www-form-urlencoded"; then "Cookie: " and
  // `cookies` when that is not empty. A header that cannot stand as one line
  // (a line break in it, a colon or nothing in its name) keeps the request
  // from being sent: unreachable.
  Headers headers{};
  // Present: sent as the body, with its Content-Length (a GET too). A POST
  // without one sends an empty body.
  std::optional<std::string> body{};
  // The cookie jar to send, "name=value" entries joined by "; ".
  std::string cookies{};
  Redirects redirects = Redirects::follow;
  // Absent: the process's (set_time_outs).
  std::optional<TimeOuts> time_outs{};
  // The most body bytes the reply may bring: past it the transfer ends with
  // `too_large`, the body cut at the limit. Pages of text are small; a
  // server that sends without end must not fill the memory.
  std::size_t body_limit = kTextReplyLimit;
};

struct Result {
  // `none` when the whole reply came, of any status. When the body broke off
  // (`cut`) the part that came is kept; after a time-out the body is empty.
  Failure failure = Failure::none;
  int status = 0;   // the reply's code; 0 when none came
  Headers headers;  // the reply's header lines, in the order they came
  std::string body;

  bool ok() const { return failure == Failure::none; }
  std::optional<std::string> header(std::string_view name) const {
    return header_value(headers, name);
  }
  // Where a redirect reply points.
  std::optional<std::string> location() const { return header("Location"); }
  // The "name=value" part of each Set-Cookie header, in order.
  std::vector<std::string> set_cookies() const;
  // The cookie jar `sent` with the cookies this reply set folded in
  // (merge_cookies, net/cookies.h).
  std::string cookies_after(std::string sent) const;
};

// Sends `request` and reads the whole reply. Bodies are bytes that may hold NUL.
Result fetch(const Request& request);
// fetch, the body as text: the bytes before the first NUL.
Result fetch_text(const Request& request);
// fetch_text on a worker; `done` runs on the window thread (dropped when the
// program ends first).
void fetch_text_async(Request request, std::function<void(Result)> done);

// The bytes of a plain HTTP/1.0 GET of `url` with only "Accept: */*" after
// the User-Agent (no cookies, no default headers; redirects followed). "" for
// an empty URL, a failed or cut transfer, a time-out, an error status (400
// and above) or a body past `limit` bytes.
std::string read_url_bytes(const std::string& url, std::size_t limit = kPictureLimit);
// read_url_bytes on a worker, `done` on the window thread.
void read_url_bytes_async(std::string url, std::function<void(std::string)> done);

}  // namespace net
