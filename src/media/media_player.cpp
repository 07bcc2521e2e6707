#include "media/media_player.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/mci.h"  // new_guid_hex
#include "platform/window_thread.h"
#include "text/ascii.h"

namespace media {
namespace {

// Byte length of the character that starts at `i`: code page 936 texts keep
// double-byte (and GB18030 four-byte) characters whole.
std::size_t char_length(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x81 || i + 1 >= text.size()) return 1;
  const auto second = static_cast<unsigned char>(text[i + 1]);
  if (second >= 0x30 && second <= 0x39 && i + 3 < text.size()) return 4;
  return 2;
}

// The first `count` characters of `text`, or its last `count` ones.
std::string_view first_chars(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < count && i < text.size(); ++n) i += char_length(text, i);
  return text.substr(0, std::min(i, text.size()));
}

std::string_view last_chars(std::string_view text, std::size_t count) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); i += char_length(text, i)) starts.push_back(i);
  if (starts.size() <= count) return text;
  return text.substr(starts[starts.size() - count]);
}

long long number_of(const std::string& reply) {
  return std::strtoll(reply.c_str(), nullptr, 10);
}

}  // namespace

MediaPlayer::MediaPlayer(std::unique_ptr<MediaEngine> engine)
    : engine_(engine ? std::move(engine) : make_mci_engine()), alias_(platform::new_guid_hex()) {}

MediaPlayer::~MediaPlayer() {
  close();
}

std::string MediaPlayer::extension_of(std::string_view file) {
  const std::size_t dot = file.rfind('.');
  std::string_view ext =
      dot == std::string_view::npos ? first_chars(file, 3) : last_chars(file.substr(dot + 1), 3);
  return text::ascii_lowercase(ext);
}

std::string MediaPlayer::device_type_of(std::string_view ext) {
  auto any = [&](std::initializer_list<std::string_view> list) {
    for (std::string_view e : list)
      if (e == ext) return true;
    return false;
  };
  if (ext == "avi") return "avivideo";
  if (ext == "wav") return "waveaudio";
  if (ext == "cda") return "cdaudio";
  if (any({"rm", "ra", "mp3", "ram"})) return "MPEGvideo";
  if (any({"mid", "rmi", "idi"})) return "Sequencer";
  if (any({"asf", "wma", "asx", "ivf", "lsf", "lsx", "p2v", "wax", "wvx", "wmx", "wmp"}))
    return "MPEGvideo2";
  return "MPEGvideo";
}

bool MediaPlayer::send(const std::string& command, std::string* reply, std::size_t reply_size) {
  return engine_->send(command, reply, reply_size);
}

std::uint64_t MediaPlayer::supersede_open() {
  if (pending_) pending_->cancel();
  pending_ = nullptr;
  return ++opens_;
}

OpenRequest MediaPlayer::begin_open(std::string_view file) {
  send("close " + alias_);
  file_ = std::string(file);
  extension_ = extension_of(file);
  is_video_ =
      extension_ != "mp3" && extension_ != "wav" && extension_ != "cda" && extension_ != "mid";
  return OpenRequest{device_type_of(extension_), file_, alias_};
}

void MediaPlayer::show_video() {
  if (is_video_ && video_window_ != 0)
    send("window " + alias_ + " handle " + std::to_string(video_window_));
}

bool MediaPlayer::open(std::string_view file) {
  supersede_open();
  const OpenRequest request = begin_open(file);
  // A stream is opened through open_stream only: here it would block.
  const bool ok = !text::is_web_url(file) && engine_->open(request);
  if (ok) show_video();
  return ok;
}

void MediaPlayer::open_stream(std::string url, std::function<void(bool)> done) {
  const std::uint64_t number = supersede_open();
  const OpenRequest request = begin_open(url);
  if (!text::is_web_url(url)) {
    // Not a stream: nothing to wait for, but the answer still comes later,
    // as every stream's does.
    platform::post_to_window([done = std::move(done)] { done(false); });
    return;
  }
  std::shared_ptr<PendingOpen> open = engine_->begin_open(request);
  pending_ = open;
  const std::weak_ptr<MediaPlayer*> alive = self_;
  platform::run_then<bool>(
      [open] {
        open->wait();
        return true;
      },
      [alive, number, open, done = std::move(done)](bool) {
        const auto self = alive.lock();
        // A later open or close came meanwhile (and cancelled this one): the
        // player is that one's now, and whatever this one got is dropped.
        if (!self || (*self)->opens_ != number) return;
        MediaPlayer& player = **self;
        player.pending_ = nullptr;
        const bool ok = player.engine_->adopt(*open);
        if (ok) player.show_video();
        done(ok);
      },
      [open] { open->cancel(); });
}

bool MediaPlayer::play(long long from_ms, unsigned long window) {
  paused_ = false;
  bool window_ok = true;
  // This layer knows no windowing system: any non-zero handle counts as a window.
  if (window != 0) {
    video_window_ = window;
    window_ok = send("window " + alias_ + " handle " + std::to_string(window));
  }
  const std::string command =
      from_ms == -1 ? "play " + alias_ : "play " + alias_ + " from " + std::to_string(from_ms);
  const bool played = send(command);
  return played && window_ok;
}

bool MediaPlayer::pause_or_resume() {
  const bool ok = send((paused_ ? "resume " : "pause ") + alias_);
  paused_ = !paused_;
  return ok;
}

bool MediaPlayer::close() {
  supersede_open();
  return send("close " + alias_);
}

void MediaPlayer::prepare() {
  engine_->prepare();
}

long long MediaPlayer::position_ms() {
  std::string reply;
  if (!send("status " + alias_ + " position", &reply, 255)) return -1;
  return number_of(reply);
}

long long MediaPlayer::length_seconds() {
  // Kept on purpose, though nothing reads them: the yield and the window-handle
  // query (its failure ignored) belong to the commands always sent before the length.
  std::this_thread::yield();
  std::string reply;
  send("status " + alias_ + " window handle", &reply, 100);
  send("set " + alias_ + " time format milliseconds");
  if (!send("status " + alias_ + " length", &reply, 50)) return 0;
  return number_of(reply) / 1000;
}

}  // namespace media
