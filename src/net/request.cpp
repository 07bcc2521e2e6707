/*
 * Implements `Request`. The constructor opens the session, the connection and the request in turn
 * and stops at the first that fails, so the later handles stay null. Every other member checks
 * `request_` before calling the platform, so a half-opened `Request` answers false, 0, nullopt or
 * `failed` instead.
 */
#include "net/request.h"

#include "net/http_request.h"
#include "net/text_encoding.h"
#include "net/url_parts.h"

namespace net {

bool is_secure_url(std::string_view url) {
  // `find_text` returns 1 only when the five-byte prefix equals "https" with ASCII case folded. A
  // URL shorter than five bytes is never secure.
  return url.size() >= 5 && find_text(url.substr(0, 5), "https", 1, false) == 1;
}

Request::Request(std::string_view url, const Options& options) {
  using namespace platform;
  const bool proxy = options.proxy_list.has_value();
  // The proxy list is dereferenced only when present; direct access passes an empty list.
  session_.reset(internet_open(options.agent,
                               proxy ? InternetAccess::named_proxy : InternetAccess::direct,
                               proxy ? *options.proxy_list : "", "", 0));
  // Without a session there is nothing to connect through, so `connection_` and `request_` stay
  // null and `is_open` is false.
  if (!session_) return;
  const TimeOuts limits = time_outs();
  internet_set_time_outs(session_.get(), limits.connect, limits.idle);
  if (options.total_limit) internet_set_total_time_out(session_.get(), limits.total);
  connection_.reset(
      internet_connect(session_.get(), url_host(url), url_port(url), "", "", kServiceHttp, 0));
  if (!connection_) return;
  const unsigned flags =
      options.flags | (is_secure_url(url) ? kFlagSecure : kFlagIgnoreRedirectToHttps);
  request_.reset(http_open_request(connection_.get(), options.verb, url_path(url), options.version,
                                   "", flags));
  // The cancel flag is attached to the request handle only, and only when that handle opened.
  if (request_ && options.cancel) internet_set_cancel_flag(request_.get(), options.cancel);
}

bool Request::send(std::string_view headers, std::string_view body, bool send_body) {
  return request_ && platform::http_send_request(request_.get(), headers, body, send_body);
}

bool Request::read(char* buffer, std::size_t size, std::size_t* count) {
  *count = 0;
  return request_ && platform::internet_read_file(request_.get(), buffer, size, count);
}

bool Request::read_each(const platform::BodyPieces& take) {
  return request_ && platform::internet_read_each(request_.get(), take);
}

int Request::status() const {
  return request_ ? platform::http_query_status(request_.get()) : 0;
}

std::optional<std::string> Request::raw_headers(std::size_t capacity) const {
  if (!request_) return std::nullopt;
  return platform::http_query_raw_headers(request_.get(), capacity);
}

platform::InternetError Request::error() const {
  // With no request handle there is no platform error to ask for, so `failed` stands in.
  return request_ ? platform::internet_last_error(request_.get()) : platform::InternetError::failed;
}

bool Request::timed_out() const {
  // Reads only the handle's last error, so it means something only after a send or read has
  // failed.
  return request_ &&
         platform::internet_last_error(request_.get()) == platform::InternetError::timed_out;
}

}  // namespace net
