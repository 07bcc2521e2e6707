#pragma once
// The lyric pieces read once into the lines they show at each whole second of
// the playing position. A piece's key (before its first "]") is read for what
// it is: minutes and seconds ("01:05", "1:05", "01:05.20", "01:05:20",
// "01:05.200"), seconds with a fraction ("12.34", the layout this program
// writes), a tag ("ti:…", "offset:+500"), or nothing at all. GBK texts.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace player {

struct ParsedLyric;

// The time a stamp names, in milliseconds; nullopt when the key is no stamp.
std::optional<long long> stamp_ms(std::string_view key);

// The shift an "offset:±ms" tag asks for; nullopt for any other key.
std::optional<long long> offset_ms(std::string_view key);

class LyricTimeline {
 public:
  LyricTimeline() = default;
  // Stamps in front of a line ("[00:12.00][00:45.00]text") each show it; a
  // positive offset shows every line that much sooner. Tags and pieces without
  // a stamp never show; neither does a stamp without text, nor a word stamp,
  // nor a translation (see lyric_parse.h).
  explicit LyricTimeline(const std::vector<std::string>& pieces);
  explicit LyricTimeline(const ParsedLyric& lyric);

  // The line in force at `second`: that of the latest stamp at or before it
  // (the last piece of that stamp); nullopt before the first stamp. A seek
  // lands on its line at once, and a second the clock skipped loses nothing.
  std::optional<std::string> line_at(long long second) const;
  // The translation of that line; "" when it has none.
  std::string translation_at(long long second) const;
  bool empty() const { return lines_.empty(); }
  bool translated() const { return translated_; }

 private:
  struct Shown {
    std::string text;
    std::string translation;
  };
  std::map<long long, Shown> lines_;
  bool translated_ = false;
};

}  // namespace player
