#pragma once
// HTTP(S) on libcurl, one exchange at a time: each HttpTransfer is one request
// on a fresh easy handle (no reuse, no cookie engine, no proxy, whatever the
// environment says). Every call is synchronous and waits on the network no
// longer than the exchange's time-outs.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Why a transfer gave no whole reply, or a download no file. The program has
// this one failure type (net::Failure); the transfer itself ends with the
// first five, the file side of a download adds the rest.
enum class TransferFailure {
  none,
  unreachable,  // no connection, or it was lost before the first body byte
  timed_out,    // a time-out passed
  untrusted,    // the server's certificate is not trusted (or names another host)
  cut,          // the body began and then broke off
  too_large,    // the body grew past what its kind of reply may hold
  cancelled,    // the cancel flag turned, or the program is ending
  no_link,      // a download with no URL to read
  bad_status,   // a download answered with a status other than 2xx
  not_writable,
  disk_full,
};

// One request as it goes on the wire.
struct HttpExchange {
  std::string verb = "GET";
  bool secure = false;       // TLS, verified against the system store plus TUNEWELL_CA_FILE
  std::string host;          // no port; empty: nothing is sent
  int port = 80;             // outside 1..65535: nothing is sent
  std::string target = "/";  // path and query; bytes outside visible ASCII go escaped
  bool http10 = false;
  // Sent right after Host when not empty, as the User-Agent line.
  std::string agent;
  // Sent after it, in this order, each as "name: value". A User-Agent here
  // takes the agent's place; a line that could not stand alone (an empty
  // name, a colon in the name, a line break anywhere) keeps the whole
  // request from being sent.
  std::vector<std::pair<std::string, std::string>> headers;
  // Present: sent as the body, with its Content-Length (a GET too). A POST
  // without one sends an empty body.
  std::optional<std::string> body;
  bool follow_redirects = true;                       // up to 10, http to https included
  std::chrono::milliseconds connect_time_out{60000};  // TLS included
  std::chrono::milliseconds idle_time_out{30000};     // without a byte moving either way
  std::chrono::milliseconds total_time_out{0};        // sending to the last byte; zero: none
  // Present: the transfer fails as soon as this turns true (checked at least
  // ten times a second). Absent: the CancelScope of the thread, if any.
  const std::atomic<bool>* cancel = nullptr;
};

// Takes a piece of the body; `none` to go on, any other kind ends the
// transfer with it.
using BodyPieces = std::function<TransferFailure(std::string_view piece)>;

class HttpTransfer {
 public:
  explicit HttpTransfer(HttpExchange exchange);
  ~HttpTransfer();
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;

  // Sends the request and waits until the reply's body begins or the
  // transfer ends: true when a reply came (its head and a first body byte,
  // or the whole of an empty body). Once only.
  bool begin();
  // Hands the rest of the body to `take` as it arrives, without a copy in
  // between, and returns how the transfer ended (`none`: complete).
  TransferFailure read_each(const BodyPieces& take);

  // The final reply's status code (after redirects), 0 before a reply.
  int status() const;
  // The final reply's header lines, after its status line, as received.
  std::vector<std::string> header_lines() const;
  // How the transfer ended so far: `none` while it runs or when it completed.
  TransferFailure failure() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// While it lives, every transfer begun on this thread with no cancel flag of
// its own gets `cancel`.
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

}  // namespace platform
