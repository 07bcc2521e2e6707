#pragma once
// A request as the routes see it and the reply they give, independent of the
// HTTP library underneath, so the routing can be exercised without a socket.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

using NameValues = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method;
  std::string target;  // as on the request line: for the log
  std::string path;    // percent-decoded
  NameValues query;    // percent-decoded, "+" as space
  NameValues headers;
  std::string remote_addr;
  bool has_body = false;  // a body was announced (and is never read)

  // The `index`-th header called `name` (any case); empty when there is none.
  std::string header(std::string_view name, size_t index = 0) const;
  size_t header_count(std::string_view name) const;
  // The first query value called `name`; empty when missing.
  std::string param(std::string_view name) const;
};

// Splits a request target into its decoded path and query values. Malformed
// escapes are kept as they stand.
void parse_target(std::string_view target, std::string& path, NameValues& query);

struct HttpReply {
  HttpReply() = default;
  HttpReply(HttpReply&& other) noexcept;
  HttpReply& operator=(HttpReply&& other) noexcept;
  HttpReply(const HttpReply&) = delete;
  HttpReply& operator=(const HttpReply&) = delete;
  ~HttpReply();

  int status = 200;
  std::string content_type;
  std::string body;
  NameValues headers;
  // When >= 0, the body is `file_length` bytes of this open file from
  // `file_offset` instead of `body`; the reply owns the descriptor.
  int file_fd = -1;
  std::int64_t file_offset = 0;
  std::int64_t file_length = 0;

  // Hands the descriptor over to the caller.
  int release_file();
};

bool equals_ignoring_case(std::string_view a, std::string_view b);

}  // namespace server
