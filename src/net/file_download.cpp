#include "net/file_download.h"

#include <cerrno>
#include <vector>

#include "net/http_request.h"
#include "net/request.h"
#include "net/text_encoding.h"
#include "platform/files.h"

namespace net {
namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kHeaderCapacity = 64 * 1024;

}  // namespace

long long content_length_of(std::string_view raw_headers) {
  constexpr std::string_view kName = "content-length:";
  std::size_t start = 0;
  while (start < raw_headers.size()) {
    std::size_t end = raw_headers.find("\r\n", start);
    if (end == std::string_view::npos) end = raw_headers.size();
    const std::string_view line = raw_headers.substr(start, end - start);
    start = end + 2;
    if (find_text(line, kName, 1, false) != 1) continue;
    const std::string value = trim_spaces(line.substr(kName.size()));
    if (value.empty() || value.size() > 18) return -1;
    long long n = 0;
    for (char c : value) {
      if (c < '0' || c > '9') return -1;
      n = n * 10 + (c - '0');
    }
    return n;
  }
  return -1;
}

std::string download_to_file(const std::string& url, const std::string& file,
                             const DownloadProgress& progress, const std::atomic<bool>* cancel,
                             DownloadFailure* why) {
  DownloadFailure ignored = DownloadFailure::none;
  DownloadFailure& failure = why ? *why : ignored;
  failure = DownloadFailure::none;
  const auto lost = [&] {
    failure = cancel && *cancel ? DownloadFailure::cancelled : DownloadFailure::cut;
    return std::string();
  };
  if (url.empty()) {
    failure = DownloadFailure::no_link;
    return {};
  }
  Request::Options options;
  options.version = "HTTP/1.0";
  options.agent = kFixedUserAgent;
  options.flags = platform::kFlagReload | platform::kFlagNoCookies;
  options.cancel = cancel;
  Request request(url, options);
  if (!request.send("Accept: */*")) {
    failure = cancel && *cancel ? DownloadFailure::cancelled : DownloadFailure::unreachable;
    return {};
  }
  const int status = request.status();
  if (status < 200 || status >= 300) {
    failure = DownloadFailure::bad_status;
    return {};
  }
  const auto headers = request.raw_headers(kHeaderCapacity);
  const long long total = headers ? content_length_of(*headers) : -1;

  platform::ReplacingFile temp(file);
  if (!temp.ok()) {
    failure = DownloadFailure::not_writable;
    return {};
  }
  std::vector<char> buffer(kChunk);
  long long received = 0;
  if (progress) progress(received, total);
  for (;;) {
    std::size_t n = 0;
    if (!request.read(buffer.data(), buffer.size(), &n)) return lost();
    if (n == 0) break;
    if (!temp.write(std::string_view(buffer.data(), n))) {
      failure = errno == ENOSPC ? DownloadFailure::disk_full : DownloadFailure::not_writable;
      return {};
    }
    received += static_cast<long long>(n);
    if (progress) progress(received, total);
  }
  if (received == 0 || (total >= 0 && received != total)) return lost();
  if (!temp.commit()) {
    failure = errno == ENOSPC ? DownloadFailure::disk_full : DownloadFailure::not_writable;
    return {};
  }
  return file;
}

}  // namespace net
