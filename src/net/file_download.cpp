#include "catalogue/file_download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "net/http_request.h"
#include "net/text_encoding.h"
#include "net/url_parts.h"
#include "platform/codepage.h"
#include "platform/internet.h"

namespace catalogue {
namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kHeaderCapacity = 64 * 1024;

struct HandleCloser {
  void operator()(platform::InternetHandle* h) const { platform::internet_close_handle(h); }
};
using Handle = std::unique_ptr<platform::InternetHandle, HandleCloser>;

// A temporary file beside the target; removed unless committed.
class TempFile {
 public:
  explicit TempFile(const std::string& target_utf8) : target_(target_utf8) {
    std::filesystem::path target(target_utf8);
    std::string pattern = (target.parent_path() / ("." + target.filename().string())).string();
    // Keep the name within the disk's limit whatever the target's length.
    if (target.filename().string().size() > 200)
      pattern = (target.parent_path() / ".tunewell").string();
    pattern += ".part-XXXXXX";
    path_.assign(pattern.begin(), pattern.end());
    path_.push_back('\0');
    fd_ = mkstemp(path_.data());
    created_ = fd_ >= 0;
  }
  ~TempFile() {
    if (fd_ >= 0) close(fd_);
    if (created_ && !committed_) unlink(path_.data());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  bool write(const char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t n = ::write(fd_, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }
  // Flushes to disk and renames into place.
  bool commit() {
    // mkstemp makes the file private; a saved track is an ordinary file.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
    const bool synced = fsync(fd_) == 0;
    const bool closed = close(fd_) == 0;
    fd_ = -1;
    if (!synced || !closed || std::rename(path_.data(), target_.c_str()) != 0) return false;
    committed_ = true;
    return true;
  }

 private:
  std::string target_;
  std::vector<char> path_;
  int fd_ = -1;
  bool created_ = false;
  bool committed_ = false;
};

}  // namespace

long long content_length_of(std::string_view raw_headers) {
  constexpr std::string_view kName = "content-length:";
  std::size_t start = 0;
  while (start < raw_headers.size()) {
    std::size_t end = raw_headers.find("\r\n", start);
    if (end == std::string_view::npos) end = raw_headers.size();
    const std::string_view line = raw_headers.substr(start, end - start);
    start = end + 2;
    if (line.size() < kName.size()) continue;
    bool match = true;
    for (std::size_t i = 0; i < kName.size() && match; ++i)
      match = std::tolower(static_cast<unsigned char>(line[i])) == kName[i];
    if (!match) continue;
    const std::string value = net::trim_spaces(line.substr(kName.size()));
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

bool download_to_file(const std::string& url, const std::string& file,
                      const DownloadProgress& progress) {
  if (url.empty()) return false;
  const net::TimeOuts limits = net::time_outs();
  Handle session(
      platform::internet_open(net::kFixedUserAgent, platform::InternetAccess::direct, "", "", 0));
  if (!session) return false;
  platform::internet_set_time_outs(session.get(), limits.connect, limits.idle);
  Handle connection(platform::internet_connect(
      session.get(), net::url_host(url), net::url_port(url), "", "", platform::kServiceHttp, 0));
  if (!connection) return false;
  const bool secure = net::find_text(std::string_view(url).substr(0, 5), "https", 1, false) == 1;
  const unsigned flags = platform::kFlagReload | platform::kFlagNoCookies |
                         (secure ? platform::kFlagSecure : platform::kFlagIgnoreRedirectToHttps);
  Handle request(platform::http_open_request(connection.get(), "GET", net::url_path(url),
                                             "HTTP/1.0", "", flags));
  if (!request) return false;
  if (!platform::http_send_request(request.get(), "Accept: */*", "", false)) return false;
  const int status = platform::http_query_status(request.get());
  if (status < 200 || status >= 300) return false;
  const auto headers = platform::http_query_raw_headers(request.get(), kHeaderCapacity);
  const long long total = headers ? content_length_of(*headers) : -1;

  TempFile temp(platform::gbk_to_utf8_bytes(file));
  if (!temp.ok()) return false;
  std::vector<char> buffer(kChunk);
  long long received = 0;
  if (progress) progress(received, total);
  for (;;) {
    std::size_t n = 0;
    if (!platform::internet_read_file(request.get(), buffer.data(), buffer.size(), &n))
      return false;
    if (n == 0) break;
    if (!temp.write(buffer.data(), n)) return false;
    received += static_cast<long long>(n);
    if (progress) progress(received, total);
  }
  if (received == 0 || (total >= 0 && received != total)) return false;
  return temp.commit();
}

bool write_file_atomically(const std::string& file, std::string_view bytes) {
  TempFile temp(platform::gbk_to_utf8_bytes(file));
  if (!temp.ok() || !temp.write(bytes.data(), bytes.size())) return false;
  return temp.commit();
}

}  // namespace catalogue
