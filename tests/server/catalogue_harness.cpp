/*
 * Test helpers for the catalogue service. make_mp3 pipes a sox tone through lame to build tagged
 * MP3 files. Catalogue runs the real binary as a child process, watches its port file until the
 * port appears, and hands out HTTP clients. The free functions send requests and decode replies
 * the way the player does, and RawClient drives hand-written TCP traffic. A Catalogue's port_
 * stays 0 until startup succeeds, and pid_ drops to -1 once the child is reaped, so stop and the
 * destructor never wait on it twice.
 */
#include "catalogue_harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "support/loopback_client.h"
#include "support/temp_dir.h"

extern char** environ;

namespace catalogue_test {
namespace {

// Wraps the text in single quotes for sh, and turns each inner quote into close, escaped quote,
// reopen; so it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
  std::string out = "'";
  for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string read_all(const fs::path& file) {
  return testing_support::read_file(file);
}

}  // namespace

void make_mp3(const fs::path& file, const Mp3& mp3) {
  fs::create_directories(file.parent_path());
  std::ostringstream cmd;
  // The tone is passed as "%n", a pitch in semitones from A4, so files with different tones hold
  // different audio; lame reads the WAV from stdin through "-".
  cmd << "sox -R -n -r 22050 -c 1 -b 16 -t wav - synth " << mp3.seconds << " pluck %" << mp3.tone
      << " 2>/dev/null | lame --quiet -m m -b 64";
  // Tag options are added only when at least one of title, artist or album is set, so an Mp3 with
  // all three empty gets no ID3 tag.
  if (!mp3.title.empty() || !mp3.artist.empty() || !mp3.album.empty()) {
    cmd << " --id3v2-only --id3v2-utf16";
    if (!mp3.title.empty()) cmd << " --tt " << quoted(mp3.title);
    if (!mp3.artist.empty()) cmd << " --ta " << quoted(mp3.artist);
    if (!mp3.album.empty()) cmd << " --tl " << quoted(mp3.album);
  }
  if (!mp3.cover.empty()) cmd << " --ti " << quoted(mp3.cover.string());
  cmd << " - " << quoted(file.string());
  const int status = std::system(cmd.str().c_str());
  std::error_code ec;
  // An ASSERT in a void function returns from make_mp3 only; the calling test keeps running unless
  // it checks for a fatal failure.
  ASSERT_TRUE(status == 0 && fs::file_size(file, ec) > 0)
      << "sox or lame failed (scripts/install-deps installs them): " << cmd.str();
}

Catalogue::Catalogue(const fs::path& music, const fs::path& work,
                     std::vector<std::string> extra_args) {
  fs::create_directories(work);
  const fs::path port_file = work / "catalogue.port";
  log_file_ = work / "catalogue.log";
  stderr_file_ = work / "catalogue.stderr";
  // A stale port file from an earlier run would be read as this run's port, so it is removed
  // before the start.
  fs::remove(port_file);
  // Port 0 lets the system pick a free port, which the service writes to the port file for the
  // loop below to read.
  std::vector<std::string> args = {
      TUNEWELL_CATALOGUE_BIN, "--music",          music.string(), "--listen",        "127.0.0.1:0",
      "--port-file",          port_file.string(), "--log",        log_file_.string()};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The default state goes below the work folder, never into the home folder.
  std::vector<std::string> env_text = {"XDG_STATE_HOME=" + state_home(work).string()};
  for (char** e = environ; *e; ++e) {
    // Any inherited XDG_STATE_HOME is dropped, so the child sees only the one set above.
    if (std::string(*e).rfind("XDG_STATE_HOME=", 0) != 0) env_text.emplace_back(*e);
  }
  std::vector<char*> env;
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);

  // The service must not outlive a test that fails or is killed by its time-out
  // (it would hold the test runner's output pipe): it dies with this process,
  // and its output goes to a file, never to the inherited pipe.
  const pid_t parent = getpid();
  // Opened before fork so the child inherits it; O_CLOEXEC closes this descriptor at execve, while
  // the dup2 copies on 1 and 2 stay open.
  const int err = open(stderr_file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  pid_ = fork();
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl ran, the death signal would never come; comparing against
    // the pid saved before fork catches that case.
    if (getppid() != parent) _exit(127);
    if (err >= 0) {
      dup2(err, 1);
      dup2(err, 2);
    }
    execve(argv[0], argv.data(), env.data());
    // _exit skips the atexit handlers and buffered output copied from the test process.
    _exit(127);
  }
  if (err >= 0) close(err);
  if (pid_ < 0) {
    pid_ = -1;
    ADD_FAILURE() << "cannot start " << argv[0];
    return;
  }
  // Polls every 20 ms for up to 60 s. An early exit of the child fails the test and attaches its
  // stderr and log; the first non-empty port file sets port_.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      ADD_FAILURE() << "tunewell-catalogue exited at start: " << read_all(stderr_file_)
                    << read_all(log_file_);
      return;
    }
    const std::string text = read_all(port_file);
    if (!text.empty()) {
      port_ = std::atoi(text.c_str());
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ADD_FAILURE() << "tunewell-catalogue did not start listening";
  // stop sets pid_ to -1, so running() then reports false and the destructor does nothing.
  stop();
}

Catalogue::~Catalogue() {
  // pid_ is -1 after a failed start or an earlier stop, so the process is never signalled twice.
  if (pid_ > 0) stop();
}

std::unique_ptr<httplib::Client> Catalogue::client() const {
  // Uses port_ as it stands, which is 0 when the service never started.
  auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
  c->set_connection_timeout(5);
  c->set_read_timeout(20);
  return c;
}

// Sends SIGTERM and polls for 10 s. A normal exit returns its code; death by a signal returns -1.
// After the wait it sends SIGKILL and a blocking waitpid reaps the child.
int Catalogue::stop() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return -1;
}

std::string Catalogue::log() const {
  // Both files are read again on every call, log file first.
  return read_all(log_file_) + read_all(stderr_file_);
}

bool Catalogue::wait_for_log(const std::string& text, int timeout_ms) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The log is checked before the deadline, so text that is already present returns true even with
  // a timeout of 0.
  while (log().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

fs::path Catalogue::state_home(const fs::path& work) {
  return work / "state-home";
}

// Runs through the shell with quoted arguments; 2>&1 merges stderr into the piped output. Returns
// -1 when popen fails or the process did not exit normally.
int run_catalogue_to_end(const std::vector<std::string>& args, std::string& output) {
  std::string cmd = "timeout 30 " + quoted(TUNEWELL_CATALOGUE_BIN);
  for (const auto& a : args) cmd += " " + quoted(a);
  cmd += " 2>&1";
  output.clear();
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Encodes letters and digits too, so "a b" becomes "%61%20%62".
std::string encode_every_byte(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    out += '%';
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

// Accepts hex digits in either case; a '%' without two hex digits after it is copied as is, so
// "%41%zz" becomes "A%zz".
std::string decode_percent(const std::string& text) {
  const auto value = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && value(text[i + 1]) >= 0 &&
        value(text[i + 2]) >= 0) {
      out += static_cast<char>(value(text[i + 1]) * 16 + value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

nlohmann::json get_json(httplib::Client& client, const std::string& target,
                        const httplib::Headers& headers, bool player_decoding) {
  const auto res = client.Get(target, headers);
  if (!res) {
    ADD_FAILURE() << "GET " << target << " failed: " << httplib::to_string(res.error());
    return nullptr;
  }
  const std::string body = player_decoding ? decode_percent(res->body) : res->body;
  // With exceptions off, bad JSON yields a discarded value instead of throwing; both failure paths
  // return a null json.
  auto doc = nlohmann::json::parse(body, nullptr, false);
  if (doc.is_discarded()) {
    ADD_FAILURE() << "GET " << target << " is not JSON: " << res->body;
    return nullptr;
  }
  return doc;
}

nlohmann::json search(httplib::Client& client, const std::string& key, int page, int size) {
  const auto reply =
      get_json(client,
               "/api/music/list?key=" + encode_every_byte(key) + "&pageNo=" + std::to_string(page) +
                   "&pageSize=" + std::to_string(size),
               {}, true);
  // A reply without "data" gives an empty list, so callers can loop over the result without
  // checking.
  if (!reply.is_object() || !reply.contains("data")) return nlohmann::json::array();
  return reply["data"]["list"];
}

std::vector<std::string> names_of(const nlohmann::json& list) {
  std::vector<std::string> names;
  // An item without "name" contributes an empty string, which keeps positions aligned with the
  // list.
  for (const auto& item : list) names.push_back(item.value("name", ""));
  return names;
}

std::uint32_t rid_of(httplib::Client& client, const std::string& name) {
  for (const auto& item : search(client, name)) {
    // Only an exact name match counts, and the first one wins.
    if (item.value("name", "") == name) return item["rid"].get<std::uint32_t>();
  }
  return 0;
}

std::string raw_exchange(int port, const std::string& bytes, int timeout_ms, bool* closed) {
  // The connection is opened for this call only and closed when client goes out of scope.
  RawClient client(port);
  std::string reply;
  client.send(bytes);
  const bool ended = client.read_until_closed(reply, timeout_ms);
  if (closed) *closed = ended;
  return reply;
}

RawClient::RawClient(int port, const std::string& source) {
  fd_ = testing_support::connect_to_loopback(port, source);
  connected_ = fd_ >= 0;
}

RawClient::~RawClient() {
  if (fd_ >= 0) close(fd_);
}

bool RawClient::send(const std::string& bytes) {
  size_t sent = 0;
  while (connected_ && sent < bytes.size()) {
    // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE in
    // the test process; the loop resends whatever a partial send left.
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return connected_;
}

namespace {

// Waits for the socket to become readable; false when `deadline` passes first.
bool wait_readable(int fd, std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  // Poll blocks forever on a negative timeout, so a passed deadline must return here.
  if (left.count() <= 0) return false;
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, static_cast<int>(left.count())) > 0;
}

// How many whole replies `text` holds (status line, headers, Content-Length body).
size_t whole_replies(const std::string& text) {
  size_t count = 0, at = 0;
  for (;;) {
    // Each reply ends its head at a blank line. For "HTTP/1.1 200 OK\r\nContent-Length:
    // 2\r\n\r\nhi" the body needs 2 bytes after the head; with both present the count is 1.
    const size_t end = text.find("\r\n\r\n", at);
    if (end == std::string::npos) return count;
    const std::string head = text.substr(at, end - at);
    size_t length = 0;
    // The leading \r\n keeps a match inside the status line from counting; icase matches any
    // header case. With no header the body length is 0.
    const std::regex length_header("\r\ncontent-length: *(\\d+)", std::regex::icase);
    std::smatch m;
    if (std::regex_search(head, m, length_header)) length = std::stoul(m[1]);
    // A reply cut short stops the count, so only complete replies are counted.
    if (text.size() < end + 4 + length) return count;
    at = end + 4 + length;
    ++count;
  }
}

}  // namespace

bool RawClient::read_until_closed(std::string& out, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  char buffer[65536];
  while (connected_ && wait_readable(fd_, deadline)) {
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    // recv returns 0 when the peer closes, which counts as closed; an error is treated the same
    // way.
    if (n <= 0) return true;
    out.append(buffer, static_cast<size_t>(n));
  }
  // Reaching the deadline returns false, unless the socket never connected.
  return !connected_;
}

bool RawClient::read_replies(std::string& out, size_t count, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  char buffer[65536];
  while (connected_ && whole_replies(out) < count && wait_readable(fd_, deadline)) {
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    // Loops until count whole replies arrive, the peer closes, or the deadline passes; only the
    // final count decides the result.
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  return whole_replies(out) >= count;
}

}  // namespace catalogue_test
