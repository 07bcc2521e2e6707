/*
 * Opens, reads and replaces files without letting a planted link, FIFO, device or oversized file
 * stand in for the expected one. open_beneath first refuses bad names, then tries openat2 confined
 * beneath the folder, and otherwise walks the path one name at a time with O_NOFOLLOW.
 * read_regular_file checks the type and size of what it opened and reads at most one byte past the
 * limit. replace_file writes an O_EXCL temporary and renames it over the target.
 */
#include "server/safe_file.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>

namespace server {

namespace {

// openat2 where the kernel has it (5.6 and later); nullopt when it has not.
std::optional<int> open_beneath_at2(int folder, const std::string& rel, int flags) {
  // Shared by all threads: once the kernel is found to lack openat2, later calls go straight to
  // the name-by-name walk without trying it again.
  static std::atomic<bool> missing{false};
  if (missing) return std::nullopt;
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  int fd = -1;
  do {
    fd = static_cast<int>(::syscall(SYS_openat2, folder, rel.c_str(), &how, sizeof how));
  } while (fd < 0 && (errno == EINTR || errno == EAGAIN));
  // Other errors, such as ENOENT or ELOOP from a link, are real answers and come back as -1 with
  // errno kept. EPERM falls back for this call only.
  if (fd < 0 && (errno == ENOSYS || errno == E2BIG || errno == EPERM)) {
    // No openat2 (or a sandbox that forbids it): fall back for good.
    if (errno == ENOSYS || errno == E2BIG) missing = true;
    return std::nullopt;
  }
  return fd;
}

// The same one name at a time, refusing a link at every step.
int open_beneath_by_steps(int folder, const std::string& rel, int flags) {
  // Each directory is opened O_PATH and is the base for the next name, then closed; the caller's
  // `folder` is never closed. For "a/b/c.mp3" it opens a, then b, then c.mp3 with the caller's
  // flags plus O_NOFOLLOW.
  int at = folder;
  size_t start = 0;
  for (;;) {
    const size_t slash = rel.find('/', start);
    const std::string name = rel.substr(start, slash == std::string::npos ? slash : slash - start);
    const bool last = slash == std::string::npos;
    const int next =
        ::openat(at, name.c_str(),
                 last ? flags | O_NOFOLLOW : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (at != folder) ::close(at);
    if (last || next < 0) return next;
    at = next;
    start = slash + 1;
  }
}

}  // namespace

int open_beneath(int folder, const std::string& rel, int flags, bool one_name_at_a_time) {
  // No name may climb or stand still, whichever way the path is opened.
  for (size_t start = 0; start <= rel.size();) {
    const size_t slash = std::min(rel.find('/', start), rel.size());
    const std::string_view name(rel.data() + start, slash - start);
    if (name.empty() || name == "." || name == "..") {
      errno = EXDEV;
      return -1;
    }
    start = slash + 1;
  }
  if (!one_name_at_a_time) {
    if (const auto fd = open_beneath_at2(folder, rel, flags)) return *fd;
  }
  return open_beneath_by_steps(folder, rel, flags);
}

FileText read_regular_file(const std::filesystem::path& file, size_t limit, bool follow_links) {
  FileText out;
  // Non-blocking, so a FIFO is refused rather than waited on.
  const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (follow_links ? 0 : O_NOFOLLOW);
  const int fd = ::open(file.c_str(), flags);
  if (fd < 0) {
    // Only ENOENT counts as missing: the outcome keeps its kMissing default and the error stays
    // empty. Any other failure is refused, including ELOOP from a final link when links are not
    // followed.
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
    // Read up to one byte past the limit, so a file that grows meanwhile is
    // caught too.
    out.text.reserve(std::min(static_cast<size_t>(st.st_size), limit) + 1);
    char chunk[65536];
    // Example: limit 10, and a file stat reports as 8 bytes grows to 12. Reading stops at 11
    // bytes, and since 11 exceeds 10 the file is refused.
    while (out.text.size() <= limit) {
      const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, limit + 1 - out.text.size()));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n < 0) out.error = "cannot read " + file.string() + ": " + std::strerror(errno);
        break;
      }
      out.text.append(chunk, static_cast<size_t>(n));
    }
    const size_t have = out.text.size();
    if (have > limit) {
      out.error = file.string() + " is larger than " + std::to_string(limit) + " bytes";
    } else if (out.error.empty()) {
      out.outcome = FileText::kRead;
    }
  }
  ::close(fd);
  // No partial content goes back with a missing or refused outcome.
  if (out.outcome != FileText::kRead) out.text.clear();
  return out;
}

bool replace_file(const std::filesystem::path& file, std::string_view text, std::string& error) {
  struct stat st {};
  // A missing file passes, so the first call creates it. rename replaces the name itself, not what
  // a link there points to.
  if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    error = file.string() + " is not a regular file; not replaced";
    return false;
  }
  static std::atomic<unsigned> serial{0};
  // The pid and a process-wide counter keep names distinct across processes and calls. O_EXCL with
  // O_NOFOLLOW fails rather than reuse or follow a name already there.
  const std::filesystem::path temp =
      file.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot create " + temp.string() + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  bool ok = true;
  // write may take fewer bytes than asked, so the loop resumes at `done`; a zero-byte write counts
  // as a failure.
  while (ok && done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  if (!ok) error = "cannot write " + temp.string() + ": " + std::strerror(errno);
  // A failing close can mean written data did not reach the file, so it fails the replacement too.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = "cannot write " + temp.string() + ": " + std::strerror(errno);
  }
  // The temporary sits beside the file, so rename stays within one file system, and readers see
  // either the old content or the new.
  if (ok && ::rename(temp.c_str(), file.c_str()) != 0) {
    ok = false;
    error = "cannot replace " + file.string() + ": " + std::strerror(errno);
  }
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace server
