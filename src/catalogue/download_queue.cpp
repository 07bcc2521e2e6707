#include "catalogue/download_queue.h"

#include <algorithm>
#include <atomic>

#include "catalogue/download.h"
#include "catalogue/lyric.h"
#include "catalogue/online_play.h"
#include "catalogue/status_text.h"
#include "catalogue/track_files.h"
#include "net/file_download.h"
#include "platform/internet.h"
#include "platform/window_thread.h"
#include "program/units.h"
#include "shell/gbk_text.h"

namespace catalogue {

using shell::gbk;
namespace {

// Jobs of every queue from their adding until their outcome shows.
std::atomic<int> g_busy{0};

std::string display_name(const TrackToSave& track) {
  return track.song + " - " + track.singer;
}

std::string reason_text(net::Failure failure) {
  switch (failure) {
    case net::Failure::no_link:
      return gbk(u8"没有下载链接");
    case net::Failure::unreachable:
      return gbk(u8"无法连接服务");
    case net::Failure::untrusted:
      return gbk(u8"证书无效");
    case net::Failure::cut:
      return gbk(u8"连接中断");
    case net::Failure::too_large:
      return gbk(u8"回复过大");
    case net::Failure::bad_status:
      return gbk(u8"服务返回错误");
    case net::Failure::not_writable:
      return gbk(u8"文件夹不可写");
    case net::Failure::disk_full:
      return gbk(u8"磁盘已满");
    case net::Failure::none:
    case net::Failure::timed_out:
    case net::Failure::cancelled:
      break;
  }
  return {};
}

}  // namespace

bool downloads_busy() {
  return g_busy > 0;
}

struct DownloadQueue::Shared {
  shell::Runtime* ui;
  shell::ProgramState* state;

  // Between the threads.
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::deque<Job> waiting;
  bool running = false;
  bool stopping = false;
  int unshown = 0;  // outcomes posted and not yet shown
  // The running download's progress; the text adds how many wait.
  std::string progress_name;  // empty before its first bytes
  long long received = 0;
  long long total = -1;
  long long posted_step = -1;  // the percent (or MB) of the latest text sent
  bool progress_posted = false;
  std::atomic<bool> cancel{false};

  std::string progress_text_locked() const {
    std::string text = download_progress_text(progress_name, received, total);
    if (!waiting.empty())
      text += gbk(u8"（还有") + std::to_string(waiting.size()) + gbk(u8"首等待）");
    return text;
  }
  // One call on its way at a time, showing the latest progress when it runs:
  // a fast link cannot flood the window, a slow one shows every step.
  void post_progress_locked(const std::shared_ptr<Shared>& self) {
    if (progress_posted || progress_name.empty()) return;
    progress_posted = true;
    platform::post_to_window([alive = std::weak_ptr<Shared>(self)] {
      const auto shared = alive.lock();
      if (!shared) return;
      std::string text;
      {
        std::lock_guard lock(shared->mutex);
        shared->progress_posted = false;
        if (shared->progress_name.empty()) return;
        text = shared->progress_text_locked();
      }
      shared->show_progress(text);
    });
  }

  // Window thread only: the downloads that failed since the queue last
  // started from idle or one succeeded.
  int failures = 0;

  void show_progress(const std::string& text) { show_status(*ui, *state, text); }
  void show_success() {
    failures = 0;
    clear_status(*ui, *state);
  }
  // The track was saved but its lyric could not be: say what is on the disk.
  void show_saved_without_lyric(const std::string& name) {
    failures = 0;
    show_status(*ui, *state, gbk(u8"已下载：") + name + gbk(u8"（歌词未能保存）"));
  }
  void show_cancelled(const std::string& name) {
    failures = 0;
    show_status(*ui, *state, gbk(u8"已取消下载：") + name);
  }
  // One failure says which track and why; more than one are counted, so
  // none goes untold behind the last.
  void show_failure(const std::string& name, net::Failure failure) {
    ++failures;
    const std::string text = failures == 1 ? gbk(u8"下载失败：") + name + gbk(u8"（") +
                                                 reason_text(failure) + gbk(u8"）")
                                           : std::to_string(failures) + gbk(u8" 首下载失败");
    show_status(*ui, *state, text);
  }
};

DownloadQueue::DownloadQueue(shell::Runtime& ui, shell::ProgramState& state,
                             std::string music_folder)
    : shared_(std::make_shared<Shared>()) {
  shared_->ui = &ui;
  shared_->state = &state;
  worker_ = std::thread([this, folder = std::move(music_folder)] {
    // No download runs yet: none of the files removed can be this run's.
    remove_stale_partial_files(folder);
    run();
  });
}

DownloadQueue::~DownloadQueue() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
    g_busy -= static_cast<int>(shared_->waiting.size()) + shared_->unshown;
    shared_->unshown = 0;
    shared_->waiting.clear();
    shared_->cancel = true;
  }
  shared_->wake.notify_all();
  worker_.join();
}

void DownloadQueue::add(const TrackToSave& track, std::string file) {
  {
    std::lock_guard lock(shared_->mutex);
    // A download asked for while none runs starts a new count of failures.
    if (!shared_->running && shared_->waiting.empty() && shared_->unshown == 0)
      shared_->failures = 0;
    shared_->waiting.push_back({track, std::move(file)});
    ++g_busy;
    // The running download's line now counts one more waiting.
    shared_->post_progress_locked(shared_);
  }
  shared_->wake.notify_all();
}

bool DownloadQueue::cancel_current() {
  std::lock_guard lock(shared_->mutex);
  if (!shared_->running) return false;
  shared_->cancel = true;
  return true;
}

bool DownloadQueue::idle() const {
  std::lock_guard lock(shared_->mutex);
  return !shared_->running && shared_->waiting.empty() && shared_->unshown == 0;
}

void DownloadQueue::run() {
  Shared& s = *shared_;
  for (;;) {
    Job job;
    {
      std::unique_lock lock(s.mutex);
      s.wake.wait(lock, [&] { return s.stopping || !s.waiting.empty(); });
      if (s.stopping) return;
      job = std::move(s.waiting.front());
      s.waiting.pop_front();
      s.running = true;
      s.cancel = false;
    }
    download(job);
    std::lock_guard lock(s.mutex);
    s.running = false;
  }
}

void DownloadQueue::download(const Job& job) {
  Shared& s = *shared_;
  const std::weak_ptr<Shared> alive = shared_;
  // Runs `call` on the window thread while the queue still exists.
  const auto post = [&](std::function<void(Shared&)> call) {
    platform::post_to_window([alive, call = std::move(call)] {
      if (const auto shared = alive.lock()) call(*shared);
    });
  };
  const std::string name = display_name(job.track);
  const auto progress = [&](long long received, long long total) {
    std::lock_guard lock(s.mutex);
    s.progress_name = name;
    s.received = received;
    s.total = total;
    // The line changes only with the percent (or the MB when the size is
    // unknown); a fast link must not cost a repaint per piece.
    const long long step = total > 0 ? std::min(received, total) * 100 / total : received >> 20;
    if (step == s.posted_step) return;
    s.posted_step = step;
    s.post_progress_locked(shared_);
  };

  // Every request of the job (link, file, lyric) stops when it is cancelled.
  const platform::CancelScope cancel_scope(&s.cancel);
  const auto [link, link_failure] = fetch_play_link(job.track.rid);
  net::Failure failure = net::Failure::no_link;
  std::string written;
  if (!link.empty() && !s.cancel) {
    failure = net::download_to_file(link, job.file, progress, &s.cancel);
    if (failure == net::Failure::none) written = job.file;
  } else if (link_failure == net::Failure::unreachable || link_failure == net::Failure::timed_out) {
    failure = net::Failure::unreachable;
  } else if (link_failure == net::Failure::untrusted) {
    failure = net::Failure::untrusted;
  }
  if (s.cancel) failure = net::Failure::cancelled;
  bool lyric_lost = false;  // the track was saved, its lyric was not (a full disk)
  if (!written.empty() && !s.cancel) {
    const std::string lyric = fetch_lyric(job.track.rid);
    const std::string lrc =
        path_in_folder(written.substr(0, written.rfind('/')),
                       track_file_name(job.track.song, job.track.singer, ".lrc"));
    // A lyric cut short by a cancel is no lyric: the file stays as it was.
    if (!s.cancel && !lrc.empty() && !lyric.empty() && !write_lyric_file(lrc, lyric))
      lyric_lost = true;
  }

  {
    std::lock_guard lock(s.mutex);
    // No progress of this job shows after its outcome.
    s.progress_name.clear();
    s.posted_step = -1;
    if (s.stopping) {
      --g_busy;
      return;
    }
    ++s.unshown;
  }
  post([written, failure, name, lyric_lost](Shared& shared) {
    {
      std::lock_guard lock(shared.mutex);
      --shared.unshown;
      --g_busy;
    }
    if (!written.empty()) {
      add_downloaded_to_local_list(*shared.ui, *shared.state, written);
      if (lyric_lost)
        shared.show_saved_without_lyric(name);
      else
        shared.show_success();
    } else if (failure == net::Failure::cancelled) {
      shared.show_cancelled(name);
    } else {
      shared.show_failure(name, failure);
    }
  });
}

}  // namespace catalogue
