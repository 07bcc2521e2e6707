// Lyric texts from files and services, as the player splits and reads them.
#include "fuzz_input.h"
#include "player/lyric_parse.h"
#include "player/lyric_rules.h"
#include "player/lyric_timeline.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto p = fuzz::parts(fuzz::as_text(data, size), 2);
  const std::string text = player::lyric_text_of(p[0]);
  const auto pieces = player::split_lyric_pieces(text);
  for (const auto& piece : pieces) player::piece_text(piece);
  const player::LyricTimeline timeline(pieces);
  if (const auto ms = player::stamp_ms(p[1])) timeline.line_at(*ms / 1000);
  // The karaoke's reading: words, translations, the fill at any moment.
  const player::ParsedLyric lyric =
      player::parse_lyric(pieces, static_cast<long long>(p[1].size()));
  for (long long ms : {-1LL, 0LL, 1500LL, 60000LL, 3600000LL}) {
    const int line = lyric.line_at_ms(ms);
    lyric.fill_at(line, ms);
    lyric.fill_words(line);
    if (line >= 0) lyric.end_ms(line);
  }
  lyric.plain_text();
  player::offset_ms(p[1]);
  player::lyric_path_of(p[1]);
  return 0;
}
