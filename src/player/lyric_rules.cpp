#include "player/lyric_rules.h"

#include <cstdint>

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
  if (text::is_valid_utf8(bytes)) return text::utf8_to_gbk(bytes);
  return std::string(bytes);
}

std::string_view piece_text(std::string_view piece) {
  std::size_t close = find_first(piece, ']');
  return close == std::string_view::npos ? piece : piece.substr(close + 1);
}

std::string lyric_key(std::string_view piece, LyricRule rule) {
  if (rule == LyricRule::minute_second) return std::string(piece.substr(0, 5));
  std::size_t dot = find_last(piece, '.');
  if (dot == std::string_view::npos) return {};
  return remove_all(piece.substr(0, dot + 1), ".");
}

LyricRule rule_for_third_piece(std::string_view third_piece) {
  return third_piece.substr(0, 2) == "ar" ? LyricRule::minute_second : LyricRule::seconds;
}

std::optional<std::string> matching_line(const std::vector<std::string>& pieces, LyricRule rule,
                                         std::string_view position) {
  std::optional<std::string> line;
  for (const std::string& piece : pieces) {
    std::string_view text = piece_text(piece);
    if (!text.empty() && lyric_key(piece, rule) == position) line = std::string(text);
  }
  return line;
}

}  // namespace player
