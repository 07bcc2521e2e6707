#pragma once
// Saving a URL's body to a file without ever leaving a broken file behind.
#include <atomic>
#include <functional>
#include <string>

#include "net/http_request.h"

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
// own. Returns `none` when `file` was written, else why not:
//   no_link       `url` is empty;
//   unreachable   no reply came (nothing listening, a time-out before it);
//   bad_status    the reply's status was not 2xx;
//   cut           the body broke off, stalled, was empty or fell short;
//   not_writable  the file could not be made, written or put in place;
//   disk_full     the disk ran out of room;
//   cancelled     `cancel` turned true.
Failure download_to_file(const std::string& url, const std::string& file,
                         const DownloadProgress& progress = {},
                         const std::atomic<bool>* cancel = nullptr);

// The Content-Length among `headers`, or -1 when they have none that is a
// plain number.
long long content_length_of(const Headers& headers);

}  // namespace net
