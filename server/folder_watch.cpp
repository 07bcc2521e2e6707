/*
 * Wraps one non-blocking inotify descriptor. restart opens a fresh descriptor, add registers a
 * folder with a fixed event mask, and changed drains every queued event and reports whether any
 * counts. A failed add clears working_ until the next restart, while changed still reads whatever
 * the descriptor holds.
 */
#include "server/folder_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace server {
namespace {

// IN_ONLYDIR makes add fail on anything that is not a folder; IN_CLOSE_WRITE reports files
// rewritten in place.
constexpr std::uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                  IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

FolderWatch::FolderWatch() = default;

FolderWatch::~FolderWatch() {
  if (fd_ >= 0) ::close(fd_);
}

void FolderWatch::restart() {
  if (fd_ >= 0) ::close(fd_);
  // Closing the old descriptor drops all its watches and queued events, which is how restart
  // forgets them.
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  working_ = fd_ >= 0;
}

bool FolderWatch::add(const std::filesystem::path& folder) {
  if (!working_) return false;
  if (inotify_add_watch(fd_, folder.c_str(), kEvents) < 0) working_ = false;
  return working_;
}

bool FolderWatch::changed() {
  // With no descriptor, a change is always reported, so the caller rescans.
  if (fd_ < 0) return true;
  bool any = false;
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    // Once the queue is empty, the non-blocking read returns -1 and the loop ends.
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof event;
      // Only the first character of the name is checked; an event with no name, which concerns the
      // watched folder itself, always counts.
      const bool hidden = event.len > 0 && name[0] == '.';
      // IN_IGNORED: a watched folder went away; IN_Q_OVERFLOW: events were lost.
      if (!hidden || (event.mask & (IN_IGNORED | IN_Q_OVERFLOW))) any = true;
      at += static_cast<ssize_t>(sizeof event + event.len);
    }
  }
  return any;
}

}  // namespace server
