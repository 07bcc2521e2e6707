// Connection slots under a flood: from each of four loopback addresses
// (127.0.0.1-127.0.0.4), CHURN connections a second that send part of a
// request and close, and SLOW connections that send part of a request and
// stay (reopened when the server drops them). Meanwhile, five times a second,
// a client on 127.0.0.1 opens a connection, sends a whole request for PATH and
// times the complete reply.
//
//   slot_flood PORT SECONDS CHURN SLOW PATH
//
// Prints the connect-and-close rate reached, and how many of the whole
// requests were answered within 1 s (with p50 and worst time).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The port is chosen at connect(), so closed connections in TIME_WAIT are
// reused on loopback and do not run the flood out of ports.
int connect_from(const std::string& source, int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int one = 1;
  setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, source.c_str(), &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

const std::string kPart = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Part: ";

// Time to a whole reply (headers and Content-Length body) to `request`;
// negative when none came within 5 s.
double time_whole_reply(int port, const std::string& request) {
  const auto start = Clock::now();
  const int fd = connect_from("127.0.0.1", port);
  if (fd < 0) return -1;
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string in;
  char chunk[16384];
  double took = -1;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          start + std::chrono::seconds(5) - Clock::now())
                          .count();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
    const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    in.append(chunk, static_cast<size_t>(n));
    const size_t end = in.find("\r\n\r\n");
    if (end == std::string::npos) continue;
    size_t length = 0;
    if (const size_t at = in.find("Content-Length:"); at != std::string::npos && at < end) {
      length = std::strtoul(in.c_str() + at + 15, nullptr, 10);
    }
    if (in.size() >= end + 4 + length) {
      if (in.rfind("HTTP/1.1 200", 0) == 0) {
        took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      }
      break;
    }
  }
  close(fd);
  return took;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: slot_flood PORT SECONDS CHURN SLOW PATH\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const int seconds = std::atoi(argv[2]);
  const int churn = std::atoi(argv[3]);
  const int slow = std::atoi(argv[4]);
  const std::string request =
      std::string("GET ") + argv[5] + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

  std::atomic<bool> done{false};
  std::atomic<long> closed{0};
  std::vector<std::thread> floods;
  for (int a = 1; a <= 4; ++a) {
    floods.emplace_back([&, a] {
      const std::string source = "127.0.0." + std::to_string(a);
      std::vector<int> held(static_cast<size_t>(slow), -1);
      const auto period = std::chrono::microseconds(1000000 / std::max(1, churn));
      auto next = Clock::now();
      while (!done) {
        // Slow ones the server dropped come back.
        for (int& fd : held) {
          pollfd p{fd, POLLIN, 0};
          if (fd >= 0 && poll(&p, 1, 0) == 0) continue;
          if (fd >= 0) close(fd);
          fd = connect_from(source, port);
          if (fd >= 0) send(fd, kPart.data(), kPart.size(), MSG_NOSIGNAL);
        }
        // A burst of connect-and-close to keep the rate.
        for (int i = 0; i < 50 && Clock::now() >= next && !done; ++i) {
          const int fd = connect_from(source, port);
          if (fd >= 0) {
            send(fd, kPart.data(), kPart.size(), MSG_NOSIGNAL);
            close(fd);
            ++closed;
          }
          next += period;
        }
        std::this_thread::sleep_until(std::min(next, Clock::now() + std::chrono::milliseconds(5)));
      }
      for (const int fd : held) {
        if (fd >= 0) close(fd);
      }
    });
  }

  std::vector<double> times;
  int missed = 0;
  const auto start = Clock::now();
  // Let the flood fill the slots first.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  while (Clock::now() - start < std::chrono::seconds(seconds)) {
    const double took = time_whole_reply(port, request);
    if (took < 0) {
      ++missed;
    } else {
      times.push_back(took);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  done = true;
  for (auto& t : floods) t.join();

  std::sort(times.begin(), times.end());
  const auto within = std::count_if(times.begin(), times.end(), [](double t) { return t <= 1000; });
  std::printf(
      "%.0f connect-and-close/s and %d slow connections from each of 4 addresses: "
      "%ld of %zu whole requests answered within 1 s (p50 %.1f ms, worst %.1f ms)\n",
      static_cast<double>(closed) / elapsed, slow, static_cast<long>(within),
      times.size() + static_cast<size_t>(missed), times.empty() ? 0.0 : times[times.size() / 2],
      times.empty() ? 0.0 : times.back());
  return within == static_cast<long>(times.size()) && missed == 0 ? 0 : 1;
}
