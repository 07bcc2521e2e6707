// Lyric texts from files and services, as the player splits and matches them.
#include "fuzz_input.h"
#include "player/lyric_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto p = fuzz::parts(fuzz::as_text(data, size), 2);
  const std::string text = player::lyric_text_of(p[0]);
  const auto pieces = player::split_lyric_pieces(text);
  for (const auto& piece : pieces) {
    player::piece_text(piece);
    player::lyric_key(piece, player::LyricRule::minute_second);
    player::lyric_key(piece, player::LyricRule::seconds);
  }
  const auto rule = player::rule_for_third_piece(pieces.size() > 2 ? pieces[2] : "");
  player::matching_line(pieces, rule, p[1]);
  player::lyric_path_of(p[1]);
  return 0;
}
