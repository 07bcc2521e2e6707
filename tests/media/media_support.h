#pragma once
// What the playback and system-volume tests share: real MP3 files made by
// lame, HTTP and HTTPS servers on 127.0.0.1 (cpp-httplib, which honours byte
// ranges), a socket that accepts and never answers, the sound server's tools,
// and environment variables set for one scope.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace media_test {

// Linking this support also keeps GStreamer's registry cache and the sound
// server client's files out of the user's home: HOME and the XDG config and
// cache folders point into a temporary folder before any test runs.

// Polls `done` until it holds; false once `limit` has passed. A hang guard,
// not a timing check.
template <typename Done>
bool wait_for(Done done, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// True when `condition` holds at every look throughout `window`: for what
// must not change (a paused stream's position, say).
template <typename Condition>
bool holds_for(std::chrono::milliseconds window, Condition condition) {
  const auto end = std::chrono::steady_clock::now() + window;
  do {
    if (!condition()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < end);
  return condition();
}

// Runs a program (no shell) and returns its exit code; its standard output
// goes to `out` when given.
int run(const std::vector<std::string>& argv, std::string* out = nullptr);

// A stereo 44.1 kHz sine of exactly `ms` milliseconds encoded by lame, whose
// header tells players the exact length. `name` is UTF-8.
std::filesystem::path make_mp3(const std::filesystem::path& dir, const std::string& name, int ms);

// True when the test sound server answers. Under CI=true a test that needs it
// must fail when it is missing, so use REQUIRE_SOUND_SERVER() at its top.
bool sound_server_up();
#define REQUIRE_SOUND_SERVER()                                                    \
  do {                                                                            \
    if (!media_test::sound_server_up()) {                                         \
      if (media_test::in_ci()) FAIL() << "the sound server is not running";       \
      GTEST_SKIP() << "no sound server (start it with scripts/test-services.sh)"; \
    }                                                                             \
  } while (0)
bool in_ci();

// Sets (or, with nullopt, removes) an environment variable until destroyed.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Serves files on 127.0.0.1 over http, or over https with a fresh self-signed
// certificate for 127.0.0.1 (its PEM is `certificate()`). Unknown paths: 404.
class FileServer {
 public:
  explicit FileServer(bool tls = false);
  ~FileServer();
  FileServer(const FileServer&) = delete;
  FileServer& operator=(const FileServer&) = delete;

  // Serves `bytes` at `path` (which starts with "/") as `content_type`.
  void add(const std::string& path, std::string bytes, const std::string& content_type);
  // From now on `path` is not found.
  void remove(const std::string& path);
  std::string url(const std::string& path) const;
  const std::filesystem::path& certificate() const;
  int requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A TCP port on 127.0.0.1 that accepts connections and never says a word.
class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  int port() const { return port_; }
  // Connections accepted so far: a client that has one is waiting for an answer.
  int connections() const { return connections_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::thread acceptor_;
};

// A TCP port on 127.0.0.1 where nothing listens.
int dead_port();

// pactl, in the C locale so its words can be read. Returns its exit code.
int pactl(const std::vector<std::string>& args, std::string* out = nullptr);

// A sound server of the test's own (PulseAudio, started with `modules` after
// its unix socket), so a test may change the defaults without touching the
// shared one. address() is for PULSE_SERVER.
class PrivateSoundServer {
 public:
  explicit PrivateSoundServer(const std::vector<std::string>& modules);
  ~PrivateSoundServer();
  PrivateSoundServer(const PrivateSoundServer&) = delete;
  PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;
  const std::string& address() const { return address_; }

 private:
  std::unique_ptr<struct PrivateSoundServerDir> dir_;
  int pid_ = -1;
  std::string address_;
};

}  // namespace media_test
