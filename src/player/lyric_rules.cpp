#include "player/lyric_rules.h"

#include "player/gbk_text.h"
#include "text/ascii.h"
#include "text/gbk.h"
#include "text/utf8.h"

namespace player {

std::string lyric_path_of(std::string_view track_path) {
  constexpr std::string_view kTrack = ".mp3";
  if (track_path.size() < kTrack.size()) return {};
  if (!text::equal_ignoring_case(track_path.substr(track_path.size() - kTrack.size()), kTrack))
    return {};
  // "." is never the second byte of a double-byte character, so the ending
  // found byte by byte is the file's real extension.
  return std::string(track_path.substr(0, track_path.size() - kTrack.size())) + ".lrc";
}

std::string lyric_text_of(std::string_view bytes) {
  std::size_t nul = bytes.find('\0');
  if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
  // Editors on other systems often start UTF-8 files with a byte-order mark.
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (bytes.substr(0, kBom.size()) == kBom) bytes.remove_prefix(kBom.size());
  if (text::is_valid_utf8(bytes)) return text::utf8_to_gbk(bytes);
  return std::string(bytes);
}

std::string_view piece_text(std::string_view piece) {
  std::size_t close = find_first(piece, ']');
  return close == std::string_view::npos ? piece : piece.substr(close + 1);
}

LyricRule rule_for_third_piece(std::string_view third_piece) {
  return third_piece.substr(0, 2) == "ar" ? LyricRule::minute_second : LyricRule::seconds;
}

}  // namespace player
