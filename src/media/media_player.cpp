#include "media/media_player.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/window_thread.h"
#include "text/ascii.h"

namespace media {

MediaPlayer::MediaPlayer(std::unique_ptr<MediaEngine> engine)
    : engine_(engine ? std::move(engine) : make_gstreamer_engine()) {}

MediaPlayer::~MediaPlayer() {
  close();
}

std::uint64_t MediaPlayer::supersede_open() {
  if (pending_) pending_->cancel();
  pending_ = nullptr;
  return ++opens_;
}

void MediaPlayer::begin_open(std::string_view file) {
  engine_->close();
  file_ = std::string(file);
}

bool MediaPlayer::open(std::string_view file) {
  supersede_open();
  begin_open(file);
  // A stream is opened through open_stream only: here it would block.
  if (text::is_web_url(file) || !engine_->open(file)) return false;
  engine_->set_volume(volume_);
  return true;
}

void MediaPlayer::set_volume(double volume) {
  if (std::isnan(volume)) return;
  volume_ = std::clamp(volume, 0.0, 1.0);
  engine_->set_volume(volume_);
}

void MediaPlayer::open_stream(std::string url, std::function<void(bool)> done) {
  const std::uint64_t number = supersede_open();
  begin_open(url);
  if (!text::is_web_url(url)) {
    // Not a stream: nothing to wait for, but the answer still comes later,
    // as every stream's does.
    platform::post_to_window([done = std::move(done)] { done(false); });
    return;
  }
  std::shared_ptr<PendingOpen> open = engine_->begin_open(url);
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
        const bool opened = player.engine_->adopt(*open);
        if (opened) player.engine_->set_volume(player.volume_);
        done(opened);
      },
      [open] { open->cancel(); });
}

bool MediaPlayer::play(long long from_ms) {
  paused_ = false;
  if (from_ms != -1 && !engine_->seek(from_ms)) return false;
  return engine_->play();
}

bool MediaPlayer::pause_or_resume() {
  const bool ok = paused_ ? engine_->resume() : engine_->pause();
  paused_ = !paused_;
  return ok;
}

bool MediaPlayer::close() {
  supersede_open();
  return engine_->close();
}

void MediaPlayer::prepare() {
  engine_->prepare();
}

long long MediaPlayer::position_ms() {
  return engine_->position_ms().value_or(-1);
}

long long MediaPlayer::length_ms() {
  return engine_->length_ms().value_or(0);
}

long long MediaPlayer::length_seconds() {
  return engine_->length_ms().value_or(0) / 1000;
}

}  // namespace media
