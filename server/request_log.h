#pragma once
// The service's log: one line per request (and a few lines about the service
// itself), to standard error or appended to a file. Thread-safe; each line is
// written and flushed whole.
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace server {

class RequestLog {
 public:
  // Empty `file`: standard error. False (with `error`) when the file cannot be opened.
  bool open(const std::string& file, std::string& error);
  ~RequestLog();

  // "<UTC time> <client> <method> <target> <status> <bytes> <ms>ms"; texts from
  // the request are escaped so they cannot break the line.
  void request(std::string_view client, std::string_view method, std::string_view target,
               int status, std::int64_t bytes, std::int64_t elapsed_ms);
  // "<UTC time> <message>"
  void note(std::string_view message);

 private:
  void write_line(const std::string& line);

  std::mutex mutex_;
  std::FILE* out_ = nullptr;
  bool owned_ = false;
};

}  // namespace server
