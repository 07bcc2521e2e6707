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

namespace {

// UTF-16 text (after its byte-order mark) as UTF-8; a lone surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::string_view bytes, bool big_endian) {
  std::string out;
  auto unit = [&](std::size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return big_endian ? (a << 8 | b) : (b << 8 | a);
  };
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t cp = unit(i);
    if (cp == 0) break;
    if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < bytes.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (cp >= 0xD800 && cp < 0xE000) cp = 0xFFFD;
    text::append_utf8(out, cp);
  }
  return out;
}

}  // namespace

std::string lyric_text_of(std::string_view bytes) {
  // Windows editors save "Unicode" lyrics as UTF-16 with a byte-order mark.
  if (bytes.size() >= 2 && (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF"))
    return text::utf8_to_gbk(utf16_to_utf8(bytes.substr(2), bytes[0] == '\xFE'));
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
