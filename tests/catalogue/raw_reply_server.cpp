/*
 * Listens on loopback with a port the kernel chooses. A background thread accepts one connection
 * at a time: it reads the request up to the end of its headers, records it under the mutex, writes
 * the next scripted reply and closes the connection. The destructor sets stop_ and joins the
 * thread, which sees the flag within one 50 ms poll.
 */
#include "raw_reply_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace catalogue_test {

RawReplyServer::RawReplyServer(std::vector<std::string> replies) : replies_(std::move(replies)) {
  listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick one; it is read back after bind.
  addr.sin_port = 0;
  bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  listen(listen_fd_, 16);
  socklen_t len = sizeof addr;
  getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

RawReplyServer::~RawReplyServer() {
  stop_ = true;
  thread_.join();
  close(listen_fd_);
}

std::vector<std::string> RawReplyServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::string RawReplyServer::reply(std::string_view status, std::string_view headers,
                                  std::string_view body) {
  std::string r = "HTTP/1.0 " + std::string(status) + "\r\n" + std::string(headers);
  r += "\r\n";
  r += body;
  return r;
}

void RawReplyServer::serve() {
  std::size_t served = 0;
  while (!stop_) {
    pollfd p{listen_fd_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    const int fd = accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) continue;
    std::string request;
    char buf[4096];
    // Only the headers are awaited. A request body may arrive partly or not at all. A 2-second
    // silence or a closed peer ends the read early.
    while (request.find("\r\n\r\n") == std::string::npos) {
      pollfd q{fd, POLLIN, 0};
      if (poll(&q, 1, 2000) <= 0) break;
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) break;
      request.append(buf, static_cast<std::size_t>(n));
    }
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    // Once served passes the last index, the last reply is repeated.
    const std::string& out = replies_[std::min(served, replies_.size() - 1)];
    ++served;
    std::size_t at = 0;
    while (at < out.size()) {
      const ssize_t n = send(fd, out.data() + at, out.size() - at, MSG_NOSIGNAL);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    // Shutting down the write side marks the reply's end for clients that read until EOF.
    shutdown(fd, SHUT_WR);
    close(fd);
  }
}

}  // namespace catalogue_test
