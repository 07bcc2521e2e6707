/*
 * Sends requests and reads replies: fetch turns a Request into a platform::HttpExchange (verb,
 * redirects, body, the header lines of lines_of, and the fixed agent unless one is named), begins
 * the transfer and appends each piece to the body up to body_limit, then copies failure, status
 * and headers. fetch_text cuts at the first NUL, and the _async forms run these through
 * platform::run_then. The process time-outs sit in three atomics that time_outs reads, and
 * Set-Cookie values are folded into a jar with merge_cookies.
 */
#include "net/http_request.h"

#include <algorithm>
#include <atomic>

#include "net/cookies.h"
#include "net/exchange.h"
#include "net/text_encoding.h"
#include "platform/window_thread.h"
#include "text/ascii.h"

namespace net {
namespace {

// Millisecond counts, starting at the TimeOuts defaults; each is stored on its own.
std::atomic<long long> connect_ms{TimeOuts{}.connect.count()};
std::atomic<long long> idle_ms{TimeOuts{}.idle.count()};
std::atomic<long long> total_ms{TimeOuts{}.total.count()};

// Header names compare without ASCII case by lower-casing both.
bool same_name(std::string_view a, std::string_view b) {
  return text::ascii_lowercase(a) == text::ascii_lowercase(b);
}

bool names(const Headers& headers, std::string_view name) {
  return header_value(headers, name).has_value();
}

// The request's lines, then the defaults it does not name, then its cookies.
std::vector<std::pair<std::string, std::string>> lines_of(const Request& request) {
  std::vector<std::pair<std::string, std::string>> lines;
  for (const Header& h : request.headers) lines.emplace_back(h.name, h.value);
  // Each default goes in only when the request's headers lack that name in any case; the Referer
  // is the URL itself.
  const std::pair<std::string_view, std::string_view> defaults[] = {
      {"Referer", request.url},
      {"Accept", "*/*"},
      {"Accept-Language", "zh-cn"},
      {"Content-Type", "application/x-www-form-urlencoded"},
  };
  for (const auto& [name, value] : defaults)
    if (!names(request.headers, name)) lines.emplace_back(name, value);
  // Added whenever `cookies` is not empty, after every other line.
  if (!request.cookies.empty()) lines.emplace_back("Cookie", request.cookies);
  return lines;
}

}  // namespace

void set_time_outs(TimeOuts t) {
  connect_ms = t.connect.count();
  idle_ms = t.idle.count();
  total_ms = t.total.count();
}

TimeOuts time_outs() {
  return {std::chrono::milliseconds(connect_ms.load()), std::chrono::milliseconds(idle_ms.load()),
          std::chrono::milliseconds(total_ms.load())};
}

std::optional<std::string> header_value(const Headers& headers, std::string_view name) {
  for (const Header& h : headers)
    if (same_name(h.name, name)) return h.value;
  return std::nullopt;
}

std::vector<std::string> Result::set_cookies() const {
  std::vector<std::string> cookies;
  for (const Header& h : headers)
    if (same_name(h.name, "Set-Cookie"))
      cookies.push_back(trim_spaces(h.value.substr(0, h.value.find(';'))));
  return cookies;
}

std::string Result::cookies_after(std::string sent) const {
  std::string set;
  // Joined with a bare ';', since merge_cookies removes spaces anyway.
  for (const std::string& cookie : set_cookies()) set += (set.empty() ? "" : ";") + cookie;
  // merge_cookies writes into `sent`, a copy here, so the caller's jar is left as it was.
  return merge_cookies(sent, set);
}

Result fetch(const Request& request) {
  // The request's own time-outs win over the process's.
  const TimeOuts limits = request.time_outs.value_or(time_outs());
  platform::HttpExchange x = exchange_to(request.url, limits);
  x.verb = request.method == Method::post ? "POST" : "GET";
  x.total_time_out = limits.total;
  x.follow_redirects = request.redirects == Redirects::follow;
  x.body = request.body;
  x.headers = lines_of(request);
  // A named User-Agent stays among the header lines instead.
  if (!names(request.headers, "User-Agent")) x.agent = kFixedUserAgent;

  Result result;
  platform::HttpTransfer transfer(std::move(x));
  if (transfer.begin()) {
    const std::size_t limit = request.body_limit;
    transfer.read_each([&result, limit](std::string_view piece) {
      // The body never exceeds `limit`, so the subtraction cannot wrap: limit 10, body 8, piece 5
      // appends 2 bytes and stops with too_large.
      if (piece.size() > limit - result.body.size()) {
        result.body.append(piece.substr(0, limit - result.body.size()));
        return Failure::too_large;
      }
      result.body.append(piece);
      return Failure::none;
    });
  }
  result.failure = transfer.failure();
  // A reply that timed out failed, whatever part of a body came before.
  if (result.failure == Failure::timed_out) result.body.clear();
  result.status = transfer.status();
  result.headers = reply_headers(transfer);
  return result;
}

Result fetch_text(const Request& request) {
  Result result = fetch(request);
  // With no NUL find gives npos and the body stays whole; "ab\0c" becomes "ab".
  result.body.resize(std::min(result.body.find('\0'), result.body.size()));
  return result;
}

void fetch_text_async(Request request, std::function<void(Result)> done) {
  // The request is moved into the worker's call; only `done` runs on the window thread.
  platform::run_then<Result>([request = std::move(request)] { return fetch_text(request); },
                             std::move(done));
}

void read_url_bytes_async(std::string url, std::function<void(std::string)> done) {
  platform::run_then<std::string>([url = std::move(url)] { return read_url_bytes(url); },
                                  std::move(done));
}

}  // namespace net
