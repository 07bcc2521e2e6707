#include "player/lyric_rules.h"

#include <cstdint>

#include "player/gbk_text.h"
#include "text/ascii.h"
#include "text/gbk.h"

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

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto b = static_cast<std::uint8_t>(bytes[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t n;
    std::uint32_t cp;
    if (b >= 0xC2 && b <= 0xDF) {
      n = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 2;
      cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3;
      cp = b & 0x07;
    } else {
      return false;
    }
    if (i + n >= bytes.size()) return false;  // cut short
    for (std::size_t k = 1; k <= n; ++k) {
      auto c = static_cast<std::uint8_t>(bytes[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000)) return false;  // overlong
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;                        // surrogate
    if (cp > 0x10FFFF) return false;
    i += n + 1;
  }
  return true;
}

std::string lyric_text_of(std::string_view bytes) {
  std::size_t nul = bytes.find('\0');
  if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
  if (is_valid_utf8(bytes)) return text::utf8_to_gbk(bytes);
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
