#pragma once
// The lyric line of the playing track in the lyric window. The pieces of the
// lyric text live in `lyric_pieces`; one of two timers compares them with the
// position the play timer gives the core, and shows the matching line.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/settings_file.h"
#include "player/lyric_parse.h"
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
// nothing. While the karaoke fill runs it owns the label, and the rules leave
// it alone.
class LyricRules {
 public:
  // Tick of 时钟2: nothing open counts as 0:00.
  void minute_second_rule(shell::Runtime& ui, shell::ProgramState& state);
  // Tick of 时钟3: nothing open matches no stamp.
  void seconds_rule(shell::Runtime& ui, shell::ProgramState& state);

 private:
  struct Scan {
    bool done = false;
    std::optional<long long> position;
    std::vector<std::string> pieces;
    long long shift_ms = 0;
    bool translation = true;
    LyricTimeline timeline;
    std::optional<std::string> line;
    std::string written;      // the line last written to the label
    std::string label_after;  // the caption the label showed after that write
  };
  void follow(Scan& scan, LyricRule rule, shell::Runtime& ui, shell::ProgramState& state);
  Scan minute_second_;
  Scan seconds_;
  platform::SettingsFile settings_ = platform::SettingsFile::program_settings();
};

// The colour of the part of a line not sung yet.
inline constexpr long long kUnsungRgb = 0xF4F7FF;
// The karaoke fill's frame interval: the display's rate.
inline constexpr long long kFillFrameMs = 16;

// The karaoke fill on 时钟_填充, which runs only while a track with a lyric
// plays, the lyric window shows and the fill is on. Each frame reads the
// player's position and shows the line in force there, filled as far as it
// has been sung (word by word where the lyric times its words, evenly to the
// next line otherwise), with its translation under it when that is on.
class LyricFill {
 public:
  // After the play timer read the position: starts the frames when they are wanted.
  void wake(shell::Runtime& ui, shell::ProgramState& state);
  // One frame; returns the position it showed (-1: none), for the lyric page.
  long long frame(shell::Runtime& ui, shell::ProgramState& state);

 private:
  bool wanted(shell::Runtime& ui, const shell::ProgramState& state) const;
  void stop(shell::Runtime& ui, const shell::ProgramState& state);
  // The player's position now: asked of the player a few times a second,
  // carried on by the steady clock in between while the sound moves.
  long long position_now(shell::Runtime& ui, const shell::ProgramState& state);
  std::vector<std::string> pieces_;
  long long shift_ms_ = 0;
  std::string track_uri_;
  std::string track_title_;
  bool built_ = false;
  ParsedLyric lyric_;
  bool translated_ = false;
  int shown_ = -2;  // the line written to the label; -2: none yet
  bool anchored_ = false;
  bool running_ = false;                               // the sound was seen to move
  long long held_ms_ = 0;                              // the position last shown
  long long anchor_ms_ = 0;                            // the position last asked for
  std::chrono::steady_clock::time_point anchor_time_;  // when it was asked for
  std::optional<long long> anchor_core_;               // the core's position then
  bool translation_ = true;
  platform::SettingsFile settings_ = platform::SettingsFile::program_settings();
};

}  // namespace player
