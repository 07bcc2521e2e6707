#pragma once
// A loopback TCP server that answers each connection with one scripted reply
// written byte for byte and then closes: replies can lie about their length or
// stop half-way, which a well-behaved HTTP server never does. Requests are
// kept byte for byte.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace catalogue_test {

class RawReplyServer {
 public:
  // Serves `replies` in order, the last one again for any further connection.
  explicit RawReplyServer(std::vector<std::string> replies);
  ~RawReplyServer();
  RawReplyServer(const RawReplyServer&) = delete;
  RawReplyServer& operator=(const RawReplyServer&) = delete;

  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> requests() const;

  // An HTTP/1.0 reply with the given status line tail, headers and body.
  static std::string reply(std::string_view status, std::string_view headers,
                           std::string_view body);

 private:
  void serve();

  std::vector<std::string> replies_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace catalogue_test
