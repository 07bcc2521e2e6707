#pragma once
// Starts the disk's write-back of a growing file on a thread of its own, so
// that whoever writes the file never waits on the disk before its final
// fsync, and that fsync finds little left to do.
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

class WriteBack {
 public:
  explicit WriteBack(int fd);
  // Stops at once; what was not yet started is left to the caller's fsync.
  ~WriteBack();
  WriteBack(const WriteBack&) = delete;
  WriteBack& operator=(const WriteBack&) = delete;

  // The file now holds `end` bytes; never waits.
  void written_up_to(long long end);

 private:
  void run();

  const int fd_;
  std::mutex mutex_;
  std::condition_variable wake_;
  long long asked_ = 0;
  long long started_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace platform
