#pragma once
// The lyric rules as plain functions on GBK texts: where a track's lyric file
// lies, how its bytes become text and pieces, and which timer follows them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/lyric.h"

namespace player {

// The lyric file beside a track: its path with the final ".mp3" (in any case)
// replaced by ".lrc". A path that ends otherwise has no lyric file: "".
std::string lyric_path_of(std::string_view track_path);

// The lyric text of a file's bytes: UTF-16 (little or big endian) with its
// byte-order mark converted to GBK; otherwise cut at the first zero byte, a UTF-8
// byte-order mark dropped; valid UTF-8 is converted to GBK, anything else is
// taken as GBK as it stands (lyric files saved by other programs are often GBK
// already).
std::string lyric_text_of(std::string_view bytes);

// The lyric text split at every "[", as an online lyric is: the text before the
// first "[" is the first piece, two adjacent "[" give an empty piece, a trailing
// empty piece is dropped.
using catalogue::split_lyric_pieces;

// The line text of a piece: everything after its first "]" (line breaks
// included), or the whole piece when it holds no "]".
std::string_view piece_text(std::string_view piece);

// The two timers that follow a lyric, each against its own position caption.
enum class LyricRule {
  minute_second,  // 时钟2 against the minute-second caption ("01:05")
  seconds,        // 时钟3 against the whole-second caption ("65")
};

// The rule a lyric selects by its third piece: minute_second when that piece
// starts with "ar" (an artist tag after the title tag), seconds otherwise.
LyricRule rule_for_third_piece(std::string_view third_piece);

}  // namespace player
