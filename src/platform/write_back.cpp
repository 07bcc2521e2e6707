/*
 * A background thread waits until written_up_to raises asked_ past started_, then starts
 * write-back of the bytes between them.
 */
#include "platform/write_back.h"

#include <fcntl.h>

namespace platform {

WriteBack::WriteBack(int fd) : fd_(fd), thread_([this] { run(); }) {}

WriteBack::~WriteBack() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void WriteBack::written_up_to(long long end) {
  {
    std::lock_guard lock(mutex_);
    // Ends only grow: an older or equal end is dropped, so a late call never shrinks the range.
    if (end <= asked_) return;
    asked_ = end;
  }
  wake_.notify_one();
}

void WriteBack::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || asked_ > started_; });
    if (stopping_) return;
    const long long from = started_;
    const long long to = asked_;
    // Unlocked during the call, so written_up_to never waits on the disk; calls meanwhile raise
    // asked_ for the next round.
    lock.unlock();
    // Only starts the write-back; the data is safe only after the fsync.
    ::sync_file_range(fd_, from, to - from, SYNC_FILE_RANGE_WRITE);
    lock.lock();
    started_ = to;
  }
}

}  // namespace platform
