#include "server/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace server {

FileText read_regular_file(const std::filesystem::path& file, size_t limit, bool follow_links) {
  FileText out;
  // Non-blocking, so a FIFO is refused rather than waited on.
  const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (follow_links ? 0 : O_NOFOLLOW);
  const int fd = ::open(file.c_str(), flags);
  if (fd < 0) {
    if (errno == ENOENT) return out;
    out.outcome = FileText::kRefused;
    out.error = "cannot read " + file.string() + ": " + std::strerror(errno);
    return out;
  }
  struct stat st {};
  out.outcome = FileText::kRefused;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    out.error = file.string() + " is not a regular file";
  } else if (static_cast<std::uintmax_t>(st.st_size) > limit) {
    out.error = file.string() + " is larger than " + std::to_string(limit) + " bytes";
  } else {
    // Read one byte past the limit, so a file that grows meanwhile is caught too.
    out.text.resize(limit + 1);
    size_t have = 0;
    for (;;) {
      const ssize_t n = ::read(fd, out.text.data() + have, out.text.size() - have);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n < 0) out.error = "cannot read " + file.string() + ": " + std::strerror(errno);
        break;
      }
      have += static_cast<size_t>(n);
      if (have == out.text.size()) break;
    }
    out.text.resize(have);
    if (have > limit) {
      out.error = file.string() + " is larger than " + std::to_string(limit) + " bytes";
    } else if (out.error.empty()) {
      out.outcome = FileText::kRead;
    }
  }
  ::close(fd);
  if (out.outcome != FileText::kRead) out.text.clear();
  return out;
}

bool replace_file(const std::filesystem::path& file, std::string_view text, std::string& error) {
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    error = file.string() + " is not a regular file; not replaced";
    return false;
  }
  static std::atomic<unsigned> serial{0};
  const std::filesystem::path temp =
      file.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot create " + temp.string() + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  bool ok = true;
  while (ok && done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  if (!ok) error = "cannot write " + temp.string() + ": " + std::strerror(errno);
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = "cannot write " + temp.string() + ": " + std::strerror(errno);
  }
  if (ok && ::rename(temp.c_str(), file.c_str()) != 0) {
    ok = false;
    error = "cannot replace " + file.string() + ": " + std::strerror(errno);
  }
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace server
