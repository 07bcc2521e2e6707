#pragma once
// The lyric line of the playing track in the lyric window. The pieces of the
// lyric text live in `lyric_pieces`; one of two timers compares them with the
// position the play timer gives the core, and shows the matching line.
#include <optional>
#include <string>
#include <vector>

#include "player/lyric_rules.h"
#include "player/lyric_timeline.h"
#include "program/program_state.h"
#include "shell/runtime.h"

namespace player {

// Lyric files larger than this are no lyric files (an .lrc holds a few KiB).
inline constexpr std::size_t kMaxLyricFileBytes = 256 * 1024;

// Reads the lyric file beside the selected local entry's track into the pieces
// (none when the file is missing, unreadable or the track is no .mp3).
void load_local_lyrics(shell::Runtime& ui, shell::ProgramState& state);

// Starts 时钟2 (minute-second rule) or 时钟3 (seconds rule) at 200 ms by the
// third piece, and stops the other.
void choose_lyric_timer(shell::Runtime& ui, const shell::ProgramState& state);

// When the lyric timers wake. A rule compares the position, which changes
// only when the play timer reads it (once a second), so after each tick the
// rule's timer sleeps, and a new reading wakes it for one tick one interval
// later: each line shows as soon after the caption that
// brings it as before, without a wake-up every interval in between. A sleeping
// timer keeps its interval (as the sleep plus that interval), and a timer that
// anything else starts or stops afterwards is left as that left it.
inline constexpr long long kLyricSleepMs = 3600 * 1000;
// After a tick of `timer` (时钟2 or 时钟3): it sleeps unless it is stopped.
void lyric_timer_ticked(shell::Runtime& ui, shell::UnitRef timer);
// After the play timer read the position: a sleeping lyric timer wakes.
void lyric_position_moved(shell::Runtime& ui);
// The interval `timer` follows the captions at, asleep or awake; 0 when stopped.
long long lyric_follow_interval(shell::Runtime& ui, shell::UnitRef timer);

// The two matching rules, each on its timer. A tick takes the position as
// whole seconds and shows the line in force there: that of the latest stamp
// at or before it (the last such piece wins), so a seek shows its line at once. Each rule reads the
// pieces again only when they have changed, and writes the label only when it
// does not already show the line, so ticks between two lines cost almost
// nothing.
class LyricRules {
 public:
  // Tick of 时钟2: nothing open counts as 0:00.
  void minute_second_rule(shell::Runtime& ui, const shell::ProgramState& state);
  // Tick of 时钟3: nothing open matches no stamp.
  void seconds_rule(shell::Runtime& ui, const shell::ProgramState& state);

 private:
  struct Scan {
    bool done = false;
    std::optional<long long> position;
    std::vector<std::string> pieces;
    LyricTimeline timeline;
    std::optional<std::string> line;
    std::string written;      // the line last written to the label
    std::string label_after;  // the caption the label showed after that write
  };
  static void follow(Scan& scan, LyricRule rule, shell::Runtime& ui,
                     const shell::ProgramState& state);
  Scan minute_second_;
  Scan seconds_;
};

}  // namespace player
