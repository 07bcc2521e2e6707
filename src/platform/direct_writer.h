#pragma once
// Writes a large file (a download) past the page cache (O_DIRECT) on a thread
// of its own: the bytes go to the disk while more arrive, so receiving and
// writing share the two cores, the page cache is not copied into, and the
// fsync at the end has nothing left to carry.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {

class DirectWriter {
 public:
  // `path` is the file that `fd` (an ordinary descriptor) has open, empty.
  // Check ok(): some file systems (tmpfs among them) refuse O_DIRECT.
  DirectWriter(const char* path, int fd);
  // Stops at once; what was not written is dropped.
  ~DirectWriter();
  DirectWriter(const DirectWriter&) = delete;
  DirectWriter& operator=(const DirectWriter&) = delete;

  bool ok() const { return direct_fd_ >= 0; }
  // Appends `bytes`; waits only while every buffer is full. False (errno
  // set) once a write has failed.
  bool write(std::string_view bytes);
  // Writes what is left and waits for it. False (errno set) on a failure.
  bool finish();

 private:
  struct Buffer {
    void operator()(char* p) const;
  };
  using Block = std::unique_ptr<char, Buffer>;

  void run();
  bool failed_locked();

  const int fd_;
  int direct_fd_ = -1;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Block> free_;
  std::deque<Block> full_;
  Block filling_;
  std::size_t filled_ = 0;
  long long queued_at_ = 0;  // file offset of the next full block
  bool writing_ = false;
  bool stopping_ = false;
  int error_ = 0;
  std::thread thread_;
};

}  // namespace platform
