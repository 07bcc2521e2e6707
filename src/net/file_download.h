#pragma once
// Saving a URL's body to a file without ever leaving a broken file behind.
#include <atomic>
#include <functional>
#include <string>
#include <string_view>

namespace net {

// Called as bytes arrive: bytes so far, and the whole length or -1 when the
// reply does not say.
using DownloadProgress = std::function<void(long long received, long long total)>;

// Reads `url` with a plain HTTP/1.0 GET carrying only "Accept: */*" (redirects
// followed, https verified) into a temporary file beside `file` (a GBK path),
// and renames it to `file` only when the reply had a success status, a
// non-empty body, and its Content-Length (when given) was reached. Otherwise
// the temporary file is removed and any existing `file` stays untouched.
// Blocks until done, bounded by the connect and idle time-outs (a reply that
// keeps moving may take as long as it needs); streams to disk, so the body is
// never held in memory whole. When `cancel` turns true the transfer stops
// within a tenth of a second and nothing is written. Meant for a thread of its
// own. Returns the path written (`file`), or "" when nothing was; `why`, when
// given, gets the reason then.
enum class DownloadFailure {
  none,
  no_link,
  unreachable,
  cut,
  bad_status,
  not_writable,
  disk_full,
  cancelled
};
std::string download_to_file(const std::string& url, const std::string& file,
                             const DownloadProgress& progress = {},
                             const std::atomic<bool>* cancel = nullptr,
                             DownloadFailure* why = nullptr);

// The Content-Length of a raw reply header block, or -1 when it has none.
long long content_length_of(std::string_view raw_headers);

}  // namespace net
