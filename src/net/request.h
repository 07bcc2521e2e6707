#pragma once
// One HTTP(S) exchange: its session, connection and request handles, opened
// together for one URL and closed together when the exchange goes out of scope.
// Every request routine of the program goes through it.
#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/internet.h"

namespace net {

class Request {
 public:
  struct Options {
    std::string_view verb = "GET";
    std::string_view version = "HTTP/1.1";
    std::string_view agent;
    // Present: the session uses this named proxy list. Absent: direct.
    std::optional<std::string> proxy_list;
    // Flags besides the scheme's (TLS for "https", else no redirect to https).
    unsigned flags = 0;
    // Limits the whole exchange (the text replies); absent: only the connect
    // and idle time-outs apply (a download that keeps moving runs on).
    bool total_limit = false;
    // Present: the exchange fails as soon as this turns true.
    const std::atomic<bool>* cancel = nullptr;
  };

  // Opens the session (with the current time-outs), the connection to the
  // URL's host and port, and the request for its path. See `is_open`.
  Request(std::string_view url, const Options& options);

  // False when any of the three handles could not be opened.
  bool is_open() const { return request_ != nullptr; }
  // Sends `headers` and, when `send_body`, `body`; true when a reply began.
  bool send(std::string_view headers, std::string_view body = {}, bool send_body = false);
  // Up to `size` reply bytes into `buffer`; `*count` 0 with true at the end,
  // false when the transfer failed.
  bool read(char* buffer, std::size_t size, std::size_t* count);
  // The rest of the reply to `take` as it arrives; false when the transfer
  // failed or `take` returned false.
  bool read_each(const platform::BodyPieces& take);
  int status() const;
  std::optional<std::string> raw_headers(std::size_t capacity) const;
  bool timed_out() const;
  // Why the exchange failed, once a send or read did.
  platform::InternetError error() const;

 private:
  struct Closer {
    void operator()(platform::InternetHandle* h) const { platform::internet_close_handle(h); }
  };
  using Handle = std::unique_ptr<platform::InternetHandle, Closer>;
  // Declared in opening order, so they close request first, session last.
  Handle session_;
  Handle connection_;
  Handle request_;
};

// True when `url` starts with "https" in any case.
bool is_secure_url(std::string_view url);

}  // namespace net
