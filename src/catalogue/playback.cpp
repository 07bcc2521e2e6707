#include "catalogue/playback.h"

#include <string>

#include "media/media_player.h"
#include "program/texts.h"
#include "program/units.h"
#include "text/gbk.h"

namespace catalogue {
namespace {

using shell::Prop;
namespace units = shell::units;

constexpr long long kPlayTickMs = 1000;

void set_bar_range(shell::Runtime& ui, long long length) {
  ui.set_number(units::kSeekBar, Prop::maximum, length);
  ui.set_number(units::kProgressBar, Prop::maximum, length);
}

}  // namespace

void begin_track(shell::Runtime& ui) {
  ui.set_text(units::kLyricLabel, Prop::caption, "");
  // A seek bar left far along by the last track would clamp to this track's
  // end, seek there and skip it at the next tick: rewind it before the sound.
  ui.set_number(units::kSeekBar, Prop::position, 0);
  ui.media_player(units::kMediaPlayer).play();
}

void finish_track(shell::Runtime& ui, shell::ProgramState& state, core::TrackSource source,
                  std::string_view entry, std::optional<long long> lyric_tick_ms,
                  std::string_view album) {
  media::MediaPlayer& media = ui.media_player(units::kMediaPlayer);
  if (lyric_tick_ms) {
    set_bar_range(ui, media.length_seconds());
    ui.set_number(units::kPlayTimer, Prop::interval, kPlayTickMs);
    ui.set_number(units::kLyricSecondsTimer, Prop::interval, *lyric_tick_ms);
  } else {
    ui.set_number(units::kPlayTimer, Prop::interval, kPlayTickMs);
    set_bar_range(ui, media.length_seconds());
  }
  ui.set_text(units::kNowPlayingLabel, Prop::caption,
              std::string(shell::texts::kNowPlaying) + std::string(entry));
  state.core.tell({});
  state.core.start(source, text::gbk_to_utf8(entry), text::gbk_to_utf8(media.file()),
                   text::gbk_to_utf8(album));
}

void begin_local_play(shell::ProgramState& state) {
  // A local file opens at once: its intent is done as soon as it is made.
  state.core.intents().play.drop();
}

void drop_pending_play(shell::ProgramState& state) {
  state.core.intents().play.drop();
}

void show_pause_button(shell::Runtime& ui) {
  ui.set_flag(units::kPlayButton, Prop::visible, false);
  ui.set_flag(units::kPauseButton, Prop::visible, true);
}

}  // namespace catalogue
