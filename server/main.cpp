// tunewell-catalogue: serves a folder of MP3 files to the Tunewell player.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "server/library.h"
#include "server/options.h"
#include "server/request_log.h"
#include "server/safe_file.h"
#include "server/service.h"
#include "server/tag_reader.h"

namespace {

// Sleep between state saves; it also bounds how late a due rescan starts, since the rescan
// deadline is checked only on each wake.
constexpr auto kStateFlushPeriod = std::chrono::seconds(2);

// Written whole or not at all, so a reader polling for the file never sees half a number.
bool write_port_file(const std::filesystem::path& file, int port) {
  std::string error;
  return server::replace_file(file, std::to_string(port) + "\n", error);
}

// Periodic work beside the server: state flushes and full rescans.
class Housekeeper {
 public:
  Housekeeper(server::Library& library, server::RequestLog& log, int rescan_seconds)
      : library_(library), log_(log), rescan_(rescan_seconds) {
    thread_ = std::thread([this] { loop(); });
  }
  // done_ is set under the mutex so the loop's predicate cannot miss it between its check and its
  // wait; join then also waits for any rescan or save in progress.
  ~Housekeeper() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

 private:
  void loop() {
    // The first periodic rescan comes one full period after start, since open has just indexed the
    // folder.
    auto next_rescan = std::chrono::steady_clock::now() + rescan_;
    std::unique_lock lock(mutex_);
    // wait_for returns true only once done_ is set; a timeout returns false and runs one round of
    // work.
    while (!wake_.wait_for(lock, kStateFlushPeriod, [this] { return done_; })) {
      // The mutex is released during rescan and save so the destructor can set done_ without
      // waiting; the loop notices the stop only when the round ends.
      lock.unlock();
      // A zero period turns off periodic rescans, while saves still happen on every wake.
      if (rescan_.count() > 0 && std::chrono::steady_clock::now() >= next_rescan) {
        library_.rescan();
        next_rescan = std::chrono::steady_clock::now() + rescan_;
      }
      std::string error;
      if (!library_.save_state(error)) log_.note("state not saved: " + error);
      lock.lock();
    }
  }

  server::Library& library_;
  server::RequestLog& log_;
  std::chrono::seconds rescan_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  server::Options options;
  std::string error;
  if (!server::parse_options(argc, argv, options, error)) {
    std::fprintf(stderr, "tunewell-catalogue: %s\n\n%s", error.c_str(),
                 server::usage_text().c_str());
    // Exit status 2 for bad usage, 1 for failures after the command line was accepted.
    return 2;
  }
  if (options.help) {
    std::fputs(server::usage_text().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts("tunewell-catalogue " TUNEWELL_VERSION);
    return 0;
  }

  // A client that goes away mid-reply must not end the process; the stop
  // signals are taken by one thread with sigwait, before any other thread starts.
  signal(SIGPIPE, SIG_IGN);
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  // Blocked in main before any thread exists, so every later thread inherits the mask and SIGINT
  // and SIGTERM reach the process only through sigwait.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  server::RequestLog log;
  if (!log.open(options.log_file, error)) {
    std::fprintf(stderr, "tunewell-catalogue: %s\n", error.c_str());
    return 1;
  }
  server::install_tag_text_handlers();
  std::vector<std::filesystem::path> earlier_state;
  // Earlier locations are consulted only when no --state was given; an explicit state file is used
  // alone.
  if (options.state.empty()) {
    options.state = server::default_state_file(options.music);
    earlier_state = server::earlier_state_files(options.music);
  }

  server::Library library(options.music, options.state, earlier_state);
  std::string warning;
  // open blocks for the whole first scan, so the service binds only after the catalogue is
  // complete.
  if (!library.open(error, warning)) {
    log.note("cannot start: " + error);
    return 1;
  }
  if (!warning.empty()) log.note("state: " + warning);

  server::CatalogueService service(options, library, log);
  if (!service.bind(error)) {
    log.note("cannot start: " + error);
    return 1;
  }
  // https exactly when a certificate was given; parse_options makes --cert and --key come
  // together.
  const std::string scheme = options.cert.empty() ? "http" : "https";
  log.note("serving " + std::to_string(library.snapshot()->tracks.size()) + " tracks from " +
           library.root().string() + " on " + scheme + "://" + options.host + ":" +
           std::to_string(service.port()) + " (state " + options.state.string() + ")");
  // Written after bind, so with port 0 the file holds the port actually chosen.
  if (!options.port_file.empty() && !write_port_file(options.port_file, service.port())) {
    log.note("cannot write the port file " + options.port_file.string());
    return 1;
  }

  std::atomic<bool> finished{false};
  std::thread signals([&] {
    int signal_number = 0;
    // Waits for the first SIGINT or SIGTERM.
    sigwait(&stop_signals, &signal_number);
    log.note("stopping on signal " + std::to_string(signal_number));
    // The server may not be listening yet; keep asking until it has stopped.
    while (!finished && !service.stop()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  });
  signals.detach();

  bool served = false;
  {
    // The housekeeper lives only while run serves; its destructor joins its thread before the
    // final save below, so the two saves never run at once.
    Housekeeper housekeeper(library, log, options.rescan_seconds);
    served = service.run();
    finished = true;
  }
  // Catches plays counted since the housekeeper's last save.
  if (!library.save_state(error)) log.note("state not saved: " + error);
  log.note("stopped");
  return served ? 0 : 1;
}
