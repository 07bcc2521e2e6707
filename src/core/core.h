#pragma once
// The application core: the one owner of the player's state, without any
// toolkit. Views (the windows, MPRIS, the tray, the session file) read it and
// follow its one change notification; they never keep state of their own.
// Window thread only.
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/charts.h"
#include "core/intent.h"
#include "core/now_playing.h"
#include "core/play_order.h"
#include "core/play_queue.h"
#include "core/search_session.h"

namespace core {

class Core {
 public:
  using Listener = std::function<void()>;

  const NowPlaying& now() const { return now_; }
  Playback playback() const { return now_.playback; }
  // A new track started, from `source`, named `title`; it plays.
  void start(TrackSource source, std::string title, std::string uri, std::string album = {});
  // The track opened paused where it was left (the restored session).
  void start_paused(TrackSource source, std::string title, std::string uri);
  void set_playback(Playback playback);
  // A track of `source` is asked for (it may take a while to open): a new
  // play intent, whose ticket this returns. Until another track is asked for,
  // play, pause, next and previous follow `source`, also while it opens.
  Intent::Ticket begin_play(TrackSource source);
  // The list the track asked for last comes from (none before the first).
  TrackSource chosen_source() const { return chosen_; }

  // Where the playing track is, in milliseconds, as the play clock read it
  // last (-1: nothing open; nullopt before the first reading). The lyric line
  // follows it. Views hear of no change here: it moves every second.
  void set_position(long long ms) { position_ms_ = ms; }
  std::optional<long long> position_ms() const { return position_ms_; }

  // The play queue, and its track at `row` (nullptr outside it).
  const PlayQueue& queue() const { return queue_; }
  const QueuedTrack* queued(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < queue_.size()
               ? &queue_[static_cast<std::size_t>(row)]
               : nullptr;
  }
  // False (and nothing added) when the queue is full.
  bool enqueue(QueuedTrack track) {
    if (queue_.size() >= kMostQueued) return false;
    queue_.push_back(std::move(track));
    return true;
  }
  // Takes the track at `row` out of the queue; outside it nothing happens.
  void dequeue(int row) {
    if (queued(row)) queue_.erase(queue_.begin() + row);
  }

  Intents& intents() { return intents_; }
  SearchSession& search() { return search_; }
  const SearchSession& search() const { return search_; }

  // The next search step: page 1 of a new list, or (after a search) the page
  // after the last one. Nothing while a "load more" would wait behind a page
  // still on its way. The step's ticket supersedes any search pending.
  std::optional<SearchStep> begin_search();
  // The reply of `ticket` came with `outcome`: true when it is still the
  // latest, to be shown. A first page that failed or found nothing leaves the
  // next search a new one, and a later page that failed is asked again.
  bool finish_search(Intent::Ticket ticket, PageOutcome outcome);
  // The keyword changed (or a search from a list starts): a new list next.
  void restart_search() { search_.load_more = false; }
  // Whether reaching the end of the results should ask the next page: a list
  // is showing, may have more, and no page is on its way.
  bool more_to_load() const {
    return search_.load_more && !search_.exhausted && !intents_.search.pending();
  }

  // The repeat and shuffle modes, and the row they play next (see PlayOrder).
  Repeat repeat() const { return order_.repeat(); }
  bool shuffle() const { return order_.shuffle(); }
  void set_repeat(Repeat repeat);
  void set_shuffle(bool on);
  std::optional<int> row_after(int current, int rows, Step step) {
    return order_.after(current, rows, step);
  }

  // The player's own volume in percent (0: muted), and the level that
  // unmuting brings back: the last one above 0.
  int volume() const { return volume_; }
  int unmuted_volume() const { return unmuted_volume_; }
  void set_volume(int percent);

  // The outcome the status line tells (UTF-8; empty: it shows what plays).
  // The next outcome replaces it; a success takes the line back.
  const std::string& told() const { return told_; }
  void tell(std::string text) { told_ = std::move(text); }

  // How far each chart has come; a chart asked for is loading until its reply.
  ChartState chart(Chart chart) const { return charts_[chart]; }
  void set_chart(Chart chart, ChartState state) { charts_[chart] = state; }
  // A click on the chart's tab: true (and now loading) when it failed before
  // and is to be asked again.
  bool retry_chart(Chart chart);

  // `listener` runs after every change of what plays; the number it returns
  // takes it off again.
  int listen(Listener listener);
  void unlisten(int id);

 private:
  void change(NowPlaying next);
  void notify();

  NowPlaying now_;
  TrackSource chosen_ = TrackSource::none;
  std::optional<long long> position_ms_;
  PlayQueue queue_;
  Intents intents_;
  SearchSession search_;
  Charts charts_;
  PlayOrder order_;
  std::string told_;
  int volume_ = 100;
  int unmuted_volume_ = 100;
  std::map<int, Listener> listeners_;
  int next_listener_ = 0;
};

}  // namespace core
