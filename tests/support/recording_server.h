#pragma once
// A loopback HTTP or HTTPS server for tests. It listens on 127.0.0.1 (a free
// port), records every request byte for byte, and answers with replies the
// test scripts, including broken ones. Keep-alive connections are served; a
// request body is read by its Content-Length. For HTTPS a self-signed
// certificate for "localhost" and 127.0.0.1 is made with the openssl command
// once per test process; point TUNEWELL_CA_FILE at `certificate_file()`.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing_support {

struct RecordedRequest {
  std::string head;                       // request line and headers, each + "\r\n", + "\r\n"
  std::string request_line;               // e.g. "GET /a?b=1 HTTP/1.1"
  std::vector<std::string> header_lines;  // "Name: value" exactly as sent, in order
  std::string body;

  std::string method() const;
  std::string target() const;  // path and query as sent
  // The value (spaces trimmed) of the first header of that name, any case; "".
  std::string header(std::string_view name) const;
  // Header names in the order sent.
  std::vector<std::string> header_names() const;
};

struct Reply {
  // What goes wrong, on purpose.
  enum class Fault {
    none,
    never_answer,    // read the request, then send nothing and keep the connection open
    close_silently,  // read the request, then close without a byte
    cut_body,        // send the head and `fault_at` body bytes, then close
    stall_body,      // send the head and `fault_at` body bytes, then go silent
    drip,            // send the head, then a body byte every 100 ms without end
    endless,         // send the head and `body`, then body bytes as fast as taken, without end
  };

  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;  // sent in this order
  std::string body;
  bool content_length = true;  // add "Content-Length: <body size>" after `headers`
  Fault fault = Fault::none;
  std::size_t fault_at = 0;
  std::chrono::milliseconds delay{0};  // wait before answering
  // Not empty: the reply waits while the gate of this name is closed (see
  // RecordingServer::close_gate), so a test decides when it goes.
  std::string gate;
  // With a gate: the head and this many body bytes go out before the wait
  // (npos: nothing goes out before it).
  std::size_t gate_after = std::string::npos;

  static Reply text(std::string body, int status = 200);
  static Reply redirect(std::string location, int status = 302);
  Reply& header(std::string name, std::string value);
};

class RecordingServer {
 public:
  enum class Scheme { http, https };
  using Handler = std::function<Reply(const RecordedRequest&)>;

  // Starts listening at once; throws std::runtime_error when it cannot.
  explicit RecordingServer(Scheme scheme = Scheme::http);
  ~RecordingServer();  // stops, closing every open connection
  RecordingServer(const RecordingServer&) = delete;
  RecordingServer& operator=(const RecordingServer&) = delete;

  int port() const;
  // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>".
  std::string base_url() const;
  // The PEM file of the server's certificate ("" for plain HTTP).
  std::string certificate_file() const;

  // The reply for requests whose path (the target without its query) is `path`.
  void route(std::string path, Reply reply);
  // Answers every request no route takes; the default answers 404.
  void set_handler(Handler handler);

  // Replies naming `gate` wait from now on until `open_gate`. A closed gate
  // never times out; the server's end lets its waiting replies go unanswered.
  void close_gate(const std::string& gate);
  // Lets the replies waiting at `gate` go, and every later one pass.
  void open_gate(const std::string& gate);
  // The requests waiting at `gate` now.
  std::size_t waiting_at(const std::string& gate) const;

  // The requests received so far, in order of arrival.
  std::vector<RecordedRequest> requests() const;
  std::size_t request_count() const;
  void clear_requests();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace testing_support
