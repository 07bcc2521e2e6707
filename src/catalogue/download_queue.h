#pragma once
// Downloads in the background: one at a time, in the order asked, on a thread
// of their own, so the window never waits for one. Progress and the outcome
// are posted to the window thread, which alone touches the windows and the
// program state. The running download can be cancelled; so is it when the
// queue goes (the program ends): its temporary file is removed and nothing
// half-written stays behind.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "catalogue/download.h"
#include "program/program_state.h"
#include "shell/runtime.h"

namespace catalogue {

// True while a download of the process runs or waits, or its outcome has not
// reached the window yet (for tests and benchmarks that wait for one).
bool downloads_busy();

class DownloadQueue {
 public:
  // `ui` and `state` outlive the queue. Before its first job the queue's
  // thread removes the temporary files that downloads cut off by a crash left
  // in `music_folder`, so that a start-up never waits on a large folder.
  DownloadQueue(shell::Runtime& ui, shell::ProgramState& state, std::string music_folder = {});
  ~DownloadQueue();  // cancels the running download, drops the waiting ones, waits for the thread
  DownloadQueue(const DownloadQueue&) = delete;
  DownloadQueue& operator=(const DownloadQueue&) = delete;

  // Queues `track` for `file` (a path in the music folder). Window thread.
  void add(const TrackToSave& track, std::string file);
  // Cancels the running download; the next waiting one starts. False when
  // none was running.
  bool cancel_current();
  // True when no download runs or waits and every outcome has been shown.
  bool idle() const;

 private:
  struct Job {
    TrackToSave track;
    std::string file;
  };
  struct Shared;
  void run();
  // The job's link, file and lyric; posts its outcome.
  void download(const Job& job);

  std::shared_ptr<Shared> shared_;
  std::thread worker_;
};

}  // namespace catalogue
