#include "net/file_download.h"

#include <cerrno>

#include "net/http_request.h"
#include "net/request.h"
#include "net/text_encoding.h"
#include "platform/files.h"

namespace net {
namespace {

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

  platform::ReplacingFile temp(file, /*large=*/true);
  if (!temp.ok()) {
    failure = DownloadFailure::not_writable;
    return {};
  }
  long long received = 0;
  if (progress) progress(received, total);
  // Each piece goes on toward the disk as it arrives (a large ReplacingFile).
  int write_error = 0;
  const bool complete = request.read_each([&](std::string_view piece) {
    if (!temp.write(piece)) {
      write_error = errno ? errno : EIO;
      return false;
    }
    received += static_cast<long long>(piece.size());
    if (progress) progress(received, total);
    return true;
  });
  if (write_error != 0) {
    failure = write_error == ENOSPC ? DownloadFailure::disk_full : DownloadFailure::not_writable;
    return {};
  }
  if (!complete) return lost();
  if (received == 0 || (total >= 0 && received != total)) return lost();
  if (!temp.commit()) {
    failure = errno == ENOSPC ? DownloadFailure::disk_full : DownloadFailure::not_writable;
    return {};
  }
  return file;
}

}  // namespace net
