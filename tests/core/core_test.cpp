// The core's own rules, without windows, network or sound: which answers are
// still wanted (the latest intent wins), how searching pages on, and when the
// views hear of a change of what plays.
#include "core/core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using core::Core;
using core::Intent;
using core::Playback;
using core::TrackSource;

TEST(Intent, OnlyTheLatestTicketIsWantedAndOnlyItsAnswerEndsTheWait) {
  Intent play;
  EXPECT_FALSE(play.pending());
  const Intent::Ticket first = play.begin();
  const Intent::Ticket second = play.begin();
  EXPECT_FALSE(play.current(first));
  EXPECT_TRUE(play.current(second));
  // The superseded answer comes first: it changes nothing.
  play.finish(first);
  EXPECT_TRUE(play.pending());
  play.finish(second);
  EXPECT_FALSE(play.pending());
  EXPECT_TRUE(play.current(second)) << "an answered intent stays the latest";
  // A stop drops whatever is on its way without asking for anything.
  const Intent::Ticket third = play.begin();
  play.drop();
  EXPECT_FALSE(play.current(third));
  EXPECT_FALSE(play.pending());
}

// A user's searches, one letter each: 's' searches (Enter), 'e' edits the
// keyword, 'r' is the reply with rows to the latest page, 'n' a reply without
// rows, 'f' a failed reply, 'o' the reply to the page before the latest
// (dropped). Each step's outcome: the page asked for ("1+" when a new list
// starts, "-" when nothing is sent), or for replies whether they show.
struct SearchCase {
  const char* what;
  const char* steps;
  std::vector<std::string> outcomes;
};

std::vector<std::string> run_searches(const char* steps) {
  Core c;
  std::vector<std::string> out;
  std::vector<Intent::Ticket> sent;
  for (const char* s = steps; *s; ++s) {
    switch (*s) {
      case 's': {
        const auto step = c.begin_search();
        if (!step) {
          out.push_back("-");
          break;
        }
        sent.push_back(step->ticket);
        out.push_back(std::to_string(step->page) + (step->new_list ? "+" : ""));
        break;
      }
      case 'e':
        c.restart_search();
        break;
      case 'r':
      case 'n':
      case 'f': {
        const auto outcome = *s == 'r'   ? core::PageOutcome::rows
                             : *s == 'n' ? core::PageOutcome::empty
                                         : core::PageOutcome::failed;
        out.push_back(c.finish_search(sent.back(), outcome) ? "shown" : "dropped");
        break;
      }
      case 'o':
        out.push_back(c.finish_search(sent.at(sent.size() - 2), core::PageOutcome::rows)
                          ? "shown"
                          : "dropped");
        break;
    }
  }
  return out;
}

TEST(Search, PagesFollowTheRulesOfTheLatestIntent) {
  const SearchCase cases[] = {
      {"a search, then load more twice", "srsrsr", {"1+", "shown", "2", "shown", "3", "shown"}},
      {"load more while the page is on its way", "ssr", {"1+", "-", "shown"}},
      {"an edited keyword starts again", "srsres", {"1+", "shown", "2", "shown", "1+"}},
      {"a new search supersedes a pending one", "sesro", {"1+", "1+", "shown", "dropped"}},
      {"a pending page superseded by a new list",
       "srsesor",
       {"1+", "shown", "2", "1+", "dropped", "shown"}},
      // A retry after nothing was found or the service failed asks page 1 again.
      {"a search that found nothing, retried", "sns", {"1+", "shown", "1+"}},
      {"a first page that failed, retried", "sfs", {"1+", "shown", "1+"}},
      {"a later page that failed, retried", "srsfs", {"1+", "shown", "2", "shown", "2"}},
      {"a later page came back empty", "srsns", {"1+", "shown", "2", "shown", "3"}},
  };
  for (const SearchCase& c : cases) EXPECT_EQ(run_searches(c.steps), c.outcomes) << c.what;
}

TEST(Core, ViewsHearOfEachChangeOfWhatPlaysOnce) {
  Core c;
  int heard = 0;
  const int id = c.listen([&heard] { ++heard; });
  struct Step {
    const char* what;
    std::function<void()> change;
    int heard_after;
    Playback playback;
  };
  const Step steps[] = {
      {"a track starts", [&] { c.start(TrackSource::queue, "A - B", "http://x/a.mp3"); }, 1,
       Playback::playing},
      {"the same again", [&] { c.start(TrackSource::queue, "A - B", "http://x/a.mp3"); }, 1,
       Playback::playing},
      {"paused", [&] { c.set_playback(Playback::paused); }, 2, Playback::paused},
      {"paused again", [&] { c.set_playback(Playback::paused); }, 2, Playback::paused},
      {"another track from the local list",
       [&] { c.start(TrackSource::local, "C", "/music/c.mp3"); }, 3, Playback::playing},
      {"restored paused", [&] { c.start_paused(TrackSource::local, "C", "/music/c.mp3"); }, 4,
       Playback::paused},
      {"stopped", [&] { c.set_playback(Playback::stopped); }, 5, Playback::stopped},
  };
  for (const Step& s : steps) {
    s.change();
    EXPECT_EQ(heard, s.heard_after) << s.what;
    EXPECT_EQ(c.playback(), s.playback) << s.what;
  }
  EXPECT_EQ(c.now().source, TrackSource::local);
  EXPECT_EQ(c.now().title, "C");
  c.unlisten(id);
  c.set_playback(Playback::playing);
  EXPECT_EQ(heard, 5) << "a listener taken off hears nothing";
}

TEST(Core, AListenerMayTakeItselfOffWhileBeingTold) {
  Core c;
  int first = 0;
  int second = 0;
  int id = 0;
  id = c.listen([&] {
    ++first;
    c.unlisten(id);
  });
  c.listen([&] { ++second; });
  c.set_playback(Playback::playing);
  c.set_playback(Playback::paused);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
}

}  // namespace

namespace order_cases {

using core::PlayOrder;
using core::Repeat;
using core::Step;

struct Case {
  Repeat repeat;
  Step step;
  int current;
  int rows;
  std::optional<int> expected;
};

TEST(PlayOrder, InListOrderEachModeSaysWhatFollows) {
  const std::vector<Case> cases{
      // The list repeats (the default): the end wraps round both ways.
      {Repeat::list, Step::next, 1, 3, 2},
      {Repeat::list, Step::next, 2, 3, 0},
      {Repeat::list, Step::ended, 2, 3, 0},
      {Repeat::list, Step::previous, 0, 3, 2},
      {Repeat::list, Step::next, -1, 3, 0},
      {Repeat::list, Step::previous, -1, 3, 2},
      // No repeat: the end stops, the start plays the first again.
      {Repeat::none, Step::ended, 2, 3, std::nullopt},
      {Repeat::none, Step::next, 2, 3, std::nullopt},
      {Repeat::none, Step::ended, 0, 3, 1},
      {Repeat::none, Step::previous, 0, 3, 0},
      // One track repeats when it ends; the user still moves on.
      {Repeat::track, Step::ended, 1, 3, 1},
      {Repeat::track, Step::next, 1, 3, 2},
      {Repeat::track, Step::next, 2, 3, 0},
      {Repeat::track, Step::ended, -1, 3, 0},
      // A list that shrank under the row, and an empty one.
      {Repeat::list, Step::next, 5, 3, 0},
      {Repeat::list, Step::next, 0, 0, std::nullopt},
      {Repeat::track, Step::ended, 0, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    PlayOrder order;
    order.set_repeat(c.repeat);
    EXPECT_EQ(order.after(c.current, c.rows, c.step), c.expected)
        << "repeat " << static_cast<int>(c.repeat) << ", step " << static_cast<int>(c.step)
        << ", from " << c.current << " of " << c.rows;
  }
}

TEST(PlayOrder, ShufflePlaysEveryRowOnceBeforeAnyAgainAndPreviousRetracesIt) {
  for (const Repeat repeat : {Repeat::list, Repeat::none}) {
    PlayOrder order;
    order.seed(42);
    order.set_repeat(repeat);
    order.set_shuffle(true);
    constexpr int kRows = 7;
    std::vector<int> played{3};
    for (int i = 1; i < kRows; ++i) {
      const std::optional<int> row = order.after(played.back(), kRows, Step::ended);
      ASSERT_TRUE(row);
      played.push_back(*row);
    }
    std::vector<int> sorted = played;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6})) << "a row played twice";
    EXPECT_NE(played, (std::vector<int>{3, 4, 5, 6, 0, 1, 2})) << "not shuffled";
    // Back along the same way.
    for (int i = kRows - 1; i > 0; --i)
      EXPECT_EQ(order.after(played[i], kRows, Step::previous), played[i - 1]);

    const std::optional<int> after_last = order.after(played.back(), kRows, Step::ended);
    if (repeat == Repeat::none) {
      EXPECT_EQ(after_last, std::nullopt) << "no repeat: the shuffled list ends";
    } else {
      ASSERT_TRUE(after_last);
      EXPECT_NE(*after_last, played.back()) << "the new round starts with the row just played";
    }
  }
}

TEST(PlayOrder, ShuffleStartsAgainWhenTheListChanges) {
  PlayOrder order;
  order.set_shuffle(true);
  const std::optional<int> first = order.after(-1, 4, Step::next);
  ASSERT_TRUE(first);
  EXPECT_LT(*first, 4);
  // A fifth row came: the new order still never leaves the list and starts
  // from the row that plays.
  std::vector<int> seen{*first};
  for (int i = 1; i < 5; ++i) seen.push_back(*order.after(seen.back(), 5, Step::next));
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(Core, ModesAreToldToTheViewsOnlyWhenTheyChange) {
  core::Core c;
  int told = 0;
  c.listen([&] { ++told; });
  EXPECT_EQ(c.repeat(), Repeat::list) << "the list repeats unless the user says otherwise";
  EXPECT_FALSE(c.shuffle());
  c.set_repeat(Repeat::list);
  c.set_shuffle(false);
  EXPECT_EQ(told, 0);
  c.set_repeat(Repeat::track);
  c.set_shuffle(true);
  EXPECT_EQ(told, 2);
  EXPECT_EQ(c.row_after(1, 3, Step::ended), 1);
}

}  // namespace order_cases
