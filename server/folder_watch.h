#pragma once
// Tells whether anything was added, removed, renamed or written in a set of
// folders, without looking at each of them: one inotify descriptor, read
// without blocking. Not thread-safe; the library calls it under its scan lock.
#include <filesystem>

namespace server {

class FolderWatch {
 public:
  FolderWatch();
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Forgets every folder and every change seen so far.
  void restart();
  // Watches `folder` (not its subfolders). False when the system refuses, e.g.
  // past the user's watch limit; working() is false from then on until restart().
  bool add(const std::filesystem::path& folder);
  // True while every folder added since restart() is watched.
  bool working() const { return working_; }
  // True when a watched folder changed since the last call, or events were lost.
  // Changes to hidden names (the state file, editors' temporary files) do not count.
  bool changed();

 private:
  int fd_ = -1;
  bool working_ = false;
};

}  // namespace server
