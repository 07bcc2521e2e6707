/*
 * Streams a URL's body into a ReplacingFile and commits it only after the whole body arrived: the
 * GET is begun and its status checked, then each piece is written and reported to the progress
 * callback. Failures map onto Failure codes; a network failure after the cancel flag turned true
 * becomes cancelled.
 */
#include "net/file_download.h"

#include <cerrno>

#include "net/exchange.h"
#include "net/text_encoding.h"
#include "platform/files.h"

namespace net {

long long content_length_of(const Headers& headers) {
  const std::optional<std::string> header = header_value(headers, "Content-Length");
  if (!header) return -1;
  const std::string value = trim_spaces(*header);
  // At most 18 digits stays below 2^63, so n * 10 cannot overflow; a sign or space inside makes it
  // -1.
  if (value.empty() || value.size() > 18) return -1;
  long long n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

Failure download_to_file(const std::string& url, const std::string& file,
                         const DownloadProgress& progress, const std::atomic<bool>* cancel) {
  if (url.empty()) return Failure::no_link;
  // Once the user has cancelled, whatever broke did so because of it.
  const auto lost = [cancel](Failure why) { return cancel && *cancel ? Failure::cancelled : why; };
  platform::HttpExchange x = plain_get(url, time_outs());
  x.cancel = cancel;
  platform::HttpTransfer transfer(std::move(x));
  // Any failure to begin other than untrusted counts as unreachable.
  if (!transfer.begin())
    return lost(transfer.failure() == Failure::untrusted ? Failure::untrusted
                                                         : Failure::unreachable);
  const int status = transfer.status();
  // Checked before the file is made, so a bad status never touches `file`.
  if (status < 200 || status >= 300) return Failure::bad_status;
  const long long total = content_length_of(reply_headers(transfer));

  platform::ReplacingFile temp(file, /*large=*/true);
  if (!temp.ok()) return Failure::not_writable;
  long long received = 0;
  // Called once with 0 before any piece, so a caller sees the total early.
  if (progress) progress(received, total);
  // Each piece goes on toward the disk as it arrives (a large ReplacingFile).
  const Failure ended = transfer.read_each([&](std::string_view piece) {
    // errno is read right after the failed write, before anything else can change it.
    if (!temp.write(piece)) return errno == ENOSPC ? Failure::disk_full : Failure::not_writable;
    received += static_cast<long long>(piece.size());
    if (progress) progress(received, total);
    return Failure::none;
  });
  // Disk failures are returned as they are, even after a cancel.
  if (ended == Failure::disk_full || ended == Failure::not_writable) return ended;
  if (ended != Failure::none) return lost(Failure::cut);
  // A Content-Length of 100 with 80 bytes received is cut; so is an empty body with no length.
  if (received == 0 || (total >= 0 && received != total)) return lost(Failure::cut);
  if (!temp.commit()) return errno == ENOSPC ? Failure::disk_full : Failure::not_writable;
  return Failure::none;
}

}  // namespace net
