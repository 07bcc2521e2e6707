// A load for an HTTP server on this machine: CLIENTS concurrent clients on
// kept-alive connections send REQUESTS GET requests in all (round-robin over
// the paths given) and time each; meanwhile SLOW more clients trickle one
// header byte every 3 s and never finish, SLOW others connect and send
// nothing, and 8 ask for the first path and never read the reply. Each client connects from its own
// loopback address (127.0.x.y), as clients spread over a LAN would.
//
//   http_load PORT CLIENTS REQUESTS SLOW PATH...
//
// Prints requests/s, p50, p99 and worst latency, and the requests that got no
// complete answer within 30 s.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_client.h"

namespace {

using Clock = std::chrono::steady_clock;

int connect_from(const std::string& source, int port) {
  return testing_support::connect_to_loopback(port, source, /*no_delay=*/true);
}

// Reads one whole reply (headers and a Content-Length body) from `fd`; false
// on a closed connection or after `deadline`. `keep` tells whether the server
// keeps the connection.
bool read_reply(int fd, std::string& buffer, Clock::time_point deadline, bool& keep) {
  char chunk[65536];
  for (;;) {
    const size_t end = buffer.find("\r\n\r\n");
    if (end != std::string::npos) {
      std::string head = buffer.substr(0, end);
      std::transform(head.begin(), head.end(), head.begin(), ::tolower);
      size_t length = 0;
      if (const size_t at = head.find("\r\ncontent-length:"); at != std::string::npos) {
        length = std::strtoul(head.c_str() + at + 17, nullptr, 10);
      }
      keep = head.find("\r\nconnection: close") == std::string::npos;
      if (buffer.size() >= end + 4 + length) {
        buffer.erase(0, end + 4 + length);
        return head.rfind("http/1.1 2", 0) == 0;
      }
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(n));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: http_load PORT CLIENTS REQUESTS SLOW PATH...\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const int clients = std::atoi(argv[2]);
  const int requests = std::atoi(argv[3]);
  const int slow = std::atoi(argv[4]);
  std::vector<std::string> paths(argv + 5, argv + argc);

  std::atomic<bool> done{false};
  std::thread trickler([&] {
    std::vector<int> fds;
    for (int i = 0; i < slow; ++i) {
      fds.push_back(connect_from(
          "127.1." + std::to_string(i / 200) + "." + std::to_string(i % 200 + 1), port));
    }
    // As many again that connect and send nothing, and 8 that ask for the first
    // path and never read the reply.
    std::vector<int> quiet;
    for (int i = 0; i < slow; ++i) {
      quiet.push_back(connect_from(
          "127.3." + std::to_string(i / 200) + "." + std::to_string(i % 200 + 1), port));
    }
    for (int i = 0; slow > 0 && i < 8; ++i) {
      const int fd = connect_from("127.4.0." + std::to_string(i + 1), port);
      const std::string request = "GET " + paths[0] + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
      if (fd >= 0) send(fd, request.data(), request.size(), MSG_NOSIGNAL);
      quiet.push_back(fd);
    }
    const std::string head = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    for (size_t at = 0; !done; ++at) {
      for (int& fd : fds) {
        if (fd < 0) continue;
        const char c = at < head.size() ? head[at] : 'z';
        if (send(fd, &c, 1, MSG_NOSIGNAL) != 1) {
          close(fd);
          fd = -1;
        }
      }
      for (int i = 0; i < 30 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    int open = 0;
    for (int fd : fds) {
      if (fd >= 0) {
        ++open;
        close(fd);
      }
    }
    for (int fd : quiet) {
      if (fd >= 0) close(fd);
    }
    std::printf("trickling clients still connected at the end: %d of %d\n", open, slow);
  });
  if (slow > 0) std::this_thread::sleep_for(std::chrono::seconds(1));

  std::atomic<int> next{0};
  std::atomic<int> failed{0};
  std::mutex mutex;
  std::vector<double> latencies;
  latencies.reserve(static_cast<size_t>(requests));
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      const std::string source =
          "127.2." + std::to_string(c / 200) + "." + std::to_string(c % 200 + 1);
      std::vector<double> mine;
      int fd = -1;
      std::string buffer;
      for (int i = next++; i < requests; i = next++) {
        const std::string request = "GET " + paths[static_cast<size_t>(i) % paths.size()] +
                                    " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        const auto t0 = Clock::now();
        bool ok = false;
        for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
          if (fd < 0) {
            fd = connect_from(source, port);
            buffer.clear();
          }
          if (fd < 0) continue;
          bool keep = true;
          ok = send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
                   static_cast<ssize_t>(request.size()) &&
               read_reply(fd, buffer, t0 + std::chrono::seconds(30), keep);
          if (!ok || !keep) {
            close(fd);
            fd = -1;
          }
        }
        if (!ok) ++failed;
        mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      }
      if (fd >= 0) close(fd);
      std::lock_guard lock(mutex);
      latencies.insert(latencies.end(), mine.begin(), mine.end());
    });
  }
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  done = true;
  trickler.join();
  std::sort(latencies.begin(), latencies.end());
  const auto at = [&](double q) {
    return latencies.empty() ? 0.0
                             : latencies[std::min(latencies.size() - 1,
                                                  static_cast<size_t>(q * latencies.size()))];
  };
  std::printf(
      "requests %d, clients %d, slow %d: %.0f requests/s, p50 %.1f ms, p99 %.1f ms, worst %.1f ms, "
      "unanswered %d\n",
      requests, clients, slow, requests / seconds, at(0.5), at(0.99),
      latencies.empty() ? 0.0 : latencies.back(), failed.load());
  return failed > 0 ? 1 : 0;
}
