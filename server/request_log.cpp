/*
 * Formats log lines and writes them to one FILE under a mutex. open picks the stream, and request
 * and note build a line that starts with a UTC timestamp and holds escaped request texts.
 * write_line prints and flushes each line. Before open, or after open fails, lines go to standard
 * error.
 */
#include "server/request_log.h"

#include <chrono>
#include <ctime>

#include "server/text_codec.h"

namespace server {
namespace {

std::string utc_now() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
  const std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char buffer[40];
  const size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &utc);
  std::snprintf(buffer + n, sizeof buffer - n, ".%03dZ", static_cast<int>(ms % 1000));
  return buffer;
}

}  // namespace

// On failure out_ still points at standard error, so later lines are not lost. owned_ stays false
// then, and the destructor closes only a file this object opened.
bool RequestLog::open(const std::string& file, std::string& error) {
  if (file.empty()) {
    out_ = stderr;
    return true;
  }
  out_ = std::fopen(file.c_str(), "a");
  if (!out_) {
    error = "cannot open log file " + file;
    out_ = stderr;
    return false;
  }
  owned_ = true;
  return true;
}

RequestLog::~RequestLog() {
  if (owned_ && out_) std::fclose(out_);
}

void RequestLog::request(std::string_view client, std::string_view method, std::string_view target,
                         int status, std::int64_t bytes, std::int64_t elapsed_ms) {
  // An empty field is written as "-", so every line keeps the same number of fields.
  std::string line = utc_now();
  line += ' ';
  line += printable_for_log(client.empty() ? "-" : client);
  line += ' ';
  line += printable_for_log(method.empty() ? "-" : method);
  line += ' ';
  // Spaces would make the target look like several fields.
  for (const char c : printable_for_log(target.empty() ? "-" : target)) {
    line += c == ' ' ? std::string("%20") : std::string(1, c);
  }
  line += ' ' + std::to_string(status) + ' ' + std::to_string(bytes);
  // A negative elapsed time leaves the last field out.
  if (elapsed_ms >= 0) line += ' ' + std::to_string(elapsed_ms) + "ms";
  write_line(line);
}

void RequestLog::note(std::string_view message) {
  write_line(utc_now() + ' ' + printable_for_log(message));
}

void RequestLog::write_line(const std::string& line) {
  std::lock_guard lock(mutex_);
  std::FILE* out = out_ ? out_ : stderr;
  std::fwrite(line.data(), 1, line.size(), out);
  std::fputc('\n', out);
  std::fflush(out);
}

}  // namespace server
