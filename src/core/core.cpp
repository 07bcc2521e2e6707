/*
 * Carries out the core's state changes: every change to what plays goes through change, which
 * tells listeners only when the new NowPlaying differs, and repeat or shuffle changes notify the
 * same way. Search paging runs over SearchSession and the search intent: begin_search picks a page
 * and a ticket, and finish_search accepts only the latest ticket and adjusts the page for the next
 * step.
 */
#include "core/core.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace core {

void Core::start(TrackSource source, std::string title, std::string uri, std::string album) {
  chosen_ = source;
  change({Playback::playing, source, std::move(title), std::move(uri), std::move(album)});
}

void Core::start_paused(TrackSource source, std::string title, std::string uri) {
  chosen_ = source;
  change({Playback::paused, source, std::move(title), std::move(uri), {}});
}

Intent::Ticket Core::begin_play(TrackSource source) {
  chosen_ = source;
  return intents_.play.begin();
}

void Core::set_playback(Playback playback) {
  NowPlaying next = now_;
  next.playback = playback;
  change(std::move(next));
}

std::optional<SearchStep> Core::begin_search() {
  Intent& search = intents_.search;
  // A load more while a page is pending gives nothing; a new search (load_more false) always goes
  // ahead, and its new ticket supersedes the pending one.
  if (search_.load_more && search.pending()) return std::nullopt;
  SearchStep step;
  if (search_.load_more) {
    step.page = ++search_.page;
  } else {
    step.page = search_.page = 1;
    step.new_list = true;
    search_.exhausted = false;
    // A search asked for while this page is on its way is a load more, which
    // waits for it.
    search_.load_more = true;
  }
  step.ticket = search.begin();
  return step;
}

bool Core::finish_search(Intent::Ticket ticket, PageOutcome outcome) {
  intents_.search.finish(ticket);
  if (!intents_.search.current(ticket)) return false;
  const bool found = outcome == PageOutcome::rows || outcome == PageOutcome::last_rows;
  // For example, an empty page 1 sets the page back to 0 and the next search starts a new list; a
  // failed page 3 drops the page to 2, so the next load more asks for 3 again.
  if (search_.page == 1 && !found) {
    search_.page = 0;
    search_.load_more = false;
  } else if (outcome == PageOutcome::failed) {
    --search_.page;
  }
  search_.exhausted = outcome == PageOutcome::last_rows || outcome == PageOutcome::empty;
  return true;
}

void Core::set_volume(int percent) {
  // For example, 130 becomes 100 and -5 becomes 0; a 0 leaves unmuted_volume_ at the last level
  // above 0.
  volume_ = std::clamp(percent, 0, 100);
  if (volume_ > 0) unmuted_volume_ = volume_;
}

bool Core::retry_chart(Chart chart) {
  if (charts_[chart] != ChartState::failed) return false;
  charts_[chart] = ChartState::loading;
  return true;
}

int Core::listen(Listener listener) {
  listeners_.emplace(++next_listener_, std::move(listener));
  return next_listener_;
}

void Core::unlisten(int id) {
  listeners_.erase(id);
}

void Core::set_repeat(Repeat repeat) {
  if (repeat == order_.repeat()) return;
  order_.set_repeat(repeat);
  notify();
}

void Core::set_shuffle(bool on) {
  if (on == order_.shuffle()) return;
  order_.set_shuffle(on);
  notify();
}

void Core::change(NowPlaying next) {
  if (next == now_) return;
  now_ = std::move(next);
  notify();
}

void Core::notify() {
  // A listener may take itself or another off while being told.
  std::vector<Listener> told;
  for (const auto& [id, listener] : listeners_) told.push_back(listener);
  for (const Listener& listener : told) listener();
}

}  // namespace core
