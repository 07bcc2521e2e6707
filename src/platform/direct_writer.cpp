/*
 * Writes a file through an O_DIRECT descriptor using a small pool of aligned 1 MiB blocks. The
 * caller fills one block, pushes it onto full_ for the background thread, and takes an empty one
 * from free_, waiting only when none is free. The thread writes blocks in queue order at rising
 * offsets and returns them to free_. It records the first failure in error_, and every caller-side
 * step reports that failure. finish waits for the queue to drain, then writes the partial tail
 * through the ordinary descriptor.
 */
#include "platform/direct_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// Block sizes and offsets are multiples of every device's sector size.
constexpr std::size_t kBlock = 1 << 20;
constexpr std::size_t kAlign = 4096;
// Three blocks let one be filled, one be written and one wait in the queue at the same time.
constexpr int kBlocks = 3;

// pwrite may write less than asked or be interrupted. This loops until all n bytes are at `at`,
// retrying EINTR, and returns false with errno as the failing call left it.
bool write_at(int fd, const char* p, std::size_t n, long long at) {
  while (n > 0) {
    const ssize_t w = ::pwrite(fd, p, n, at);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
    at += w;
  }
  return true;
}

}  // namespace

void DirectWriter::Buffer::operator()(char* p) const {
  std::free(p);
}

DirectWriter::DirectWriter(const char* path, int fd) : fd_(fd) {
  direct_fd_ = ::open(path, O_WRONLY | O_CLOEXEC | O_DIRECT);
  if (direct_fd_ < 0) return;
  for (int i = 0; i < kBlocks; ++i) {
    void* p = nullptr;
    if (posix_memalign(&p, kAlign, kBlock) != 0) break;
    free_.emplace_back(static_cast<char*>(p));
  }
  // With fewer than two blocks, filling and writing could not overlap, so O_DIRECT is given up and
  // ok() reports false.
  if (free_.size() < 2) {
    ::close(direct_fd_);
    direct_fd_ = -1;
    return;
  }
  filling_ = std::move(free_.back());
  free_.pop_back();
  thread_ = std::thread([this] { run(); });
}

DirectWriter::~DirectWriter() {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  if (direct_fd_ >= 0) ::close(direct_fd_);
}

// Copies the stored error into errno so that callers of write and finish see it; mutex_ must be
// held.
bool DirectWriter::failed_locked() {
  if (error_ == 0) return false;
  errno = error_;
  return true;
}

bool DirectWriter::write(std::string_view bytes) {
  while (!bytes.empty()) {
    // Only a full block is handed over. For example, 2.5 MiB written into an empty block queues
    // two blocks and leaves 0.5 MiB in filling_.
    const std::size_t n = std::min(bytes.size(), kBlock - filled_);
    std::memcpy(filling_.get() + filled_, bytes.data(), n);
    filled_ += n;
    bytes.remove_prefix(n);
    if (filled_ < kBlock) break;
    std::unique_lock lock(mutex_);
    if (failed_locked()) return false;
    full_.push_back(std::move(filling_));
    changed_.notify_all();
    changed_.wait(lock, [this] { return error_ != 0 || !free_.empty(); });
    if (failed_locked()) return false;
    filling_ = std::move(free_.back());
    free_.pop_back();
    filled_ = 0;
  }
  std::lock_guard lock(mutex_);
  return !failed_locked();
}

bool DirectWriter::finish() {
  {
    std::unique_lock lock(mutex_);
    // writing_ covers a block already taken off full_ but still being written, so an empty queue
    // alone does not mean the data is on disk.
    changed_.wait(lock, [this] { return error_ != 0 || (full_.empty() && !writing_); });
    if (failed_locked()) return false;
  }
  // The last, partial block goes through the ordinary descriptor: O_DIRECT
  // takes only whole sectors.
  if (!write_at(fd_, filling_.get(), filled_, queued_at_)) return false;
  filled_ = 0;
  return true;
}

void DirectWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !full_.empty(); });
    if (stopping_) return;
    Block block = std::move(full_.front());
    full_.pop_front();
    // Offsets are assigned in dequeue order, so blocks land in the order write queued them;
    // queued_at_ then points where finish puts the tail.
    const long long at = queued_at_;
    queued_at_ += static_cast<long long>(kBlock);
    writing_ = true;
    lock.unlock();
    bool ok = write_at(direct_fd_, block.get(), kBlock, at);
    // A file system may take the descriptor and still refuse the transfer:
    // the ordinary one writes it then.
    if (!ok && errno == EINVAL) ok = write_at(fd_, block.get(), kBlock, at);
    const int error = ok ? 0 : errno;
    lock.lock();
    writing_ = false;
    free_.push_back(std::move(block));
    // A failed call that left errno at 0 still records EIO, so error_ becomes nonzero and every
    // waiting predicate wakes.
    if (!ok) error_ = error ? error : EIO;
    changed_.notify_all();
    if (!ok) return;
  }
}

}  // namespace platform
