#pragma once
// A lyric read whole into its lines: each with its start, its words with their
// own times where the file has them, and its translation where it has one.
// The shapes read (GBK texts, after lyric_text_of):
//  - "[mm:ss.xx]line", several stamps before one line each showing it;
//  - word stamps inside a line: "[00:01.00]<00:01.00>Word <00:01.40>by<00:02.00>";
//  - words each behind a line stamp on one line of the file:
//    "[00:01.00]Word [00:01.40]by[00:02.00]" (only in a file of several lines:
//    the program's own layout and the online lyrics run every line together);
//  - two lines of the same stamp: the second translates the first;
//  - "[offset:±ms]" shows every stamp that much sooner.
// Word stamps never reach the text.
#include <string>
#include <string_view>
#include <vector>

namespace player {

struct LyricWord {
  long long start_ms = 0;
  std::string text;
  bool operator==(const LyricWord&) const = default;
};

struct LyricLine {
  long long start_ms = 0;
  std::string text;              // as shown; keeps its line break as the file has it
  std::vector<LyricWord> words;  // empty: only the line has a stamp
  long long words_end_ms = -1;   // the stamp that closes the last word; -1: none
  std::string translation;       // without line break; "": none
  bool operator==(const LyricLine&) const = default;
};

struct ParsedLyric {
  std::vector<LyricLine> lines;  // by start; equal starts in file order
  long long offset_ms = 0;

  // The line in force at `ms`: the latest start at or before it; -1 before the first.
  int line_at_ms(long long ms) const;
  // Where line `index` ends: the next start, else the close of its words, else
  // a few seconds after its own start.
  long long end_ms(int index) const;
  // How far line `index` has filled at `ms`, in words: 2.5 is two words and
  // half the third. A line without word stamps is one word that fills evenly
  // from its start to its end.
  double fill_at(int index, long long ms) const;
  // The words the fill runs over (the whole line as one without word stamps),
  // line breaks dropped.
  std::vector<std::string> fill_words(int index) const;
  // Every line's text without stamps, one per line (no line break after the
  // last), translations left out.
  std::string plain_text() const;
};

// Reads the pieces of a lyric text (split at every "["); `shift_ms` adds to
// the file's own offset (positive: sooner).
ParsedLyric parse_lyric(const std::vector<std::string>& pieces, long long shift_ms = 0);

// The text of a "<mm:ss.xx>"-stamped line split at its stamps: the words with
// their times (a text before the first stamp starts at `line_ms`), and the
// stamp that ends the line with nothing after it (-1: none).
struct WordSplit {
  std::vector<LyricWord> words;
  long long end_ms = -1;
};
WordSplit split_word_stamps(std::string_view text, long long line_ms);

}  // namespace player
