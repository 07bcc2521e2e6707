/*
 * Turns lyric pieces into timed lines in two passes. The first pass groups stamped pieces into raw
 * lines, with bare leading stamps repeating the line, and line_of takes the words either from
 * inline "<...>" stamps or from one text per stamp. The second pass applies the offset, re-bases
 * word times onto each repeat stamp, folds a second line at an already used start into a
 * translation, and sorts by start for the lookups' binary searches.
 */
#include "player/lyric_parse.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "player/gbk_text.h"
#include "player/lyric_rules.h"
#include "player/lyric_timeline.h"
#include "text/gbk.h"

namespace player {
namespace {

// A line without an end in the file fills over this long.
constexpr long long kLastLineMs = 5000;

// Line breaks, "<" and ">" are below 0x40: never the second byte of a GBK
// character, so byte searches for them are safe.
bool has_break(std::string_view t) {
  return t.find_first_of("\r\n") != std::string_view::npos;
}

std::string_view without_break(std::string_view t) {
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.remove_suffix(1);
  return t;
}

std::string_view trailing_break(std::string_view t) {
  return t.substr(without_break(t).size());
}

// A piece without "]" has an empty key, which both stamp_ms and offset_ms reject.
std::string_view key_of(std::string_view piece) {
  const std::size_t close = find_first(piece, ']');
  return close == std::string_view::npos ? std::string_view() : piece.substr(0, close);
}

std::string joined(const std::vector<LyricWord>& words) {
  std::string out;
  for (const LyricWord& w : words) out += w.text;
  return out;
}

struct Segment {
  long long ms;
  std::string_view text;
};

// One line as the file has it, before the offset and the translations.
struct RawLine {
  std::vector<long long> starts;
  std::string text;
  std::vector<LyricWord> words;
  long long words_end = -1;
  long long words_base = 0;  // the stamp the word times belong to
};

// group[0..first_text] are the line's stamps. For "[00:01.00]Word [00:01.40]by[00:02.00]\n" the
// segments are 1000 "Word ", 1400 "by", 2000 "\n": starts [1000], two words, and the last segment,
// empty after its break, closes them at 2000.
RawLine line_of(const std::vector<Segment>& group, std::size_t first_text) {
  RawLine raw;
  for (std::size_t i = 0; i <= first_text; ++i) raw.starts.push_back(group[i].ms);
  const std::size_t last = group.size() - 1;
  if (first_text == last) {
    const std::string_view text = group[last].text;
    WordSplit split = split_word_stamps(text, group[last].ms);
    raw.words = std::move(split.words);
    raw.words_end = split.end_ms;
    raw.text = raw.words.empty() && raw.words_end < 0
                   ? std::string(text)
                   : joined(raw.words) + std::string(trailing_break(text));
    return raw;
  }
  for (std::size_t i = first_text; i <= last; ++i) {
    const std::string_view word = without_break(group[i].text);
    if (!word.empty())
      raw.words.push_back({group[i].ms, std::string(word)});
    else if (i == last)
      raw.words_end = group[i].ms;
  }
  raw.text = joined(raw.words) + std::string(trailing_break(group[last].text));
  return raw;
}

// Word times belong to the line stamp nearest to them: a line repeated at
// another stamp has its words moved along with it.
long long words_base(const RawLine& raw) {
  const long long first =
      raw.words.empty() ? (raw.words_end >= 0 ? raw.words_end : 0) : raw.words.front().start_ms;
  long long base = raw.starts.front();
  for (long long s : raw.starts)
    if (std::llabs(s - first) < std::llabs(base - first)) base = s;
  return base;
}

}  // namespace

// Steps by text::char_length; a "<...>" that is no stamp stays in the text. With no stamp at all
// the split is empty and line_of keeps the raw text. "<00:01.00>Word <00:01.40>by<00:02.00>\n"
// gives words 1000 "Word " and 1400 "by", and end_ms 2000.
WordSplit split_word_stamps(std::string_view text, long long line_ms) {
  WordSplit split;
  std::string word;
  long long word_ms = line_ms;
  bool stamped = false;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '<') {
      const std::size_t close = text.find('>', i + 1);
      if (close != std::string_view::npos) {
        if (auto ms = stamp_ms(text.substr(i + 1, close - i - 1))) {
          if (!word.empty()) split.words.push_back({word_ms, word});
          word.clear();
          word_ms = *ms;
          stamped = true;
          i = close + 1;
          continue;
        }
      }
    }
    const std::size_t n = text::char_length(text, i);
    word.append(text.substr(i, n));
    i += n;
  }
  if (!stamped) return {};
  const std::string_view rest = without_break(word);
  if (!rest.empty())
    split.words.push_back({word_ms, std::string(rest)});
  else
    split.end_ms = word_ms;
  return split;
}

ParsedLyric parse_lyric(const std::vector<std::string>& pieces, long long shift_ms) {
  ParsedLyric lyric;
  bool several_lines = false;
  for (const std::string& piece : pieces) {
    if (auto shift = offset_ms(key_of(piece))) lyric.offset_ms = *shift;
    if (has_break(piece_text(piece))) several_lines = true;
  }

  // Stamps of one line of the file; leading stamps without text repeat the line.
  std::vector<RawLine> raw;
  std::vector<Segment> group;
  // A group of bare stamps with no text anywhere is dropped; a piece with no stamp, such as a tag,
  // ends the current group.
  auto flush = [&] {
    const auto first_text =
        std::find_if(group.begin(), group.end(), [](const Segment& s) { return !s.text.empty(); });
    if (first_text != group.end()) {
      raw.push_back(line_of(group, static_cast<std::size_t>(first_text - group.begin())));
      raw.back().words_base = words_base(raw.back());
    }
    group.clear();
  };
  for (const std::string& piece : pieces) {
    const auto stamp = stamp_ms(key_of(piece));
    if (!stamp) {
      flush();
      continue;
    }
    const std::string_view text = piece_text(piece);
    group.push_back({*stamp, text});
    // Without line breaks in the file every stamp starts a line of its own.
    if (several_lines ? has_break(text) : !text.empty()) flush();
  }
  flush();

  lyric.offset_ms += shift_ms;
  // Positive offsets move stamps earlier and clamp at 0: with a file offset of 500 and shift_ms
  // 200, stamp 1000 shows at 300 and stamp 300 at 0.
  const auto shifted = [&](long long ms) { return std::max(0LL, ms - lyric.offset_ms); };
  // Maps each used start to its line; a later line at that start becomes the translation, and a
  // third is dropped. Clamping can merge starts too: two lines shifted below 0 pair the same way.
  std::map<long long, std::size_t> by_start;
  for (const RawLine& r : raw) {
    for (long long start : r.starts) {
      const long long at = shifted(start);
      const auto same = by_start.find(at);
      if (same != by_start.end()) {
        // The second line of one stamp translates the first.
        LyricLine& original = lyric.lines[same->second];
        if (original.translation.empty()) original.translation = std::string(without_break(r.text));
        continue;
      }
      LyricLine line;
      line.start_ms = at;
      line.text = r.text;
      for (const LyricWord& w : r.words)
        line.words.push_back({shifted(w.start_ms - r.words_base + start), w.text});
      if (r.words_end >= 0) line.words_end_ms = shifted(r.words_end - r.words_base + start);
      by_start.emplace(at, lyric.lines.size());
      lyric.lines.push_back(std::move(line));
    }
  }
  // Repeat stamps are expanded in file order, so starts arrive unsorted; line_at_ms needs them in
  // order.
  std::stable_sort(lyric.lines.begin(), lyric.lines.end(),
                   [](const LyricLine& a, const LyricLine& b) { return a.start_ms < b.start_ms; });
  return lyric;
}

int ParsedLyric::line_at_ms(long long ms) const {
  // For starts 0, 5000 and 9000 and ms 5000, upper_bound lands on index 2 and the line is 1; an
  // empty list or a time before the first start gives -1.
  const auto it = std::upper_bound(lines.begin(), lines.end(), ms,
                                   [](long long t, const LyricLine& l) { return t < l.start_ms; });
  return static_cast<int>(it - lines.begin()) - 1;
}

long long ParsedLyric::end_ms(int index) const {
  // index must name a line. A last line at 60000 without words ends at 65000; with a last word at
  // 62000 and no closing stamp, it ends at 67000.
  const auto i = static_cast<std::size_t>(index);
  if (i + 1 < lines.size()) return lines[i + 1].start_ms;
  const LyricLine& line = lines[i];
  if (line.words_end_ms > line.start_ms) return line.words_end_ms;
  const long long from = line.words.empty() ? line.start_ms : line.words.back().start_ms;
  return from + kLastLineMs;
}

double ParsedLyric::fill_at(int index, long long ms) const {
  if (index < 0 || static_cast<std::size_t>(index) >= lines.size()) return 0;
  const LyricLine& line = lines[static_cast<std::size_t>(index)];
  const auto part = [ms](long long from, long long to) {
    // A zero-length or reversed span is a step: filled once ms reaches its start.
    if (to <= from) return ms >= from ? 1.0 : 0.0;
    return std::clamp(double(ms - from) / double(to - from), 0.0, 1.0);
  };
  if (line.words.empty()) return part(line.start_ms, end_ms(index));
  const auto after =
      std::upper_bound(line.words.begin(), line.words.end(), ms,
                       [](long long t, const LyricWord& w) { return t < w.start_ms; });
  if (after == line.words.begin()) return 0;
  const std::size_t j = static_cast<std::size_t>(after - line.words.begin()) - 1;
  long long to = end_ms(index);
  if (j + 1 < line.words.size())
    to = line.words[j + 1].start_ms;
  else if (line.words_end_ms >= 0)
    to = line.words_end_ms;
  // With words at 1000 and 1400, closing at 2000, ms 1700 picks word 1 and adds half of
  // 1400..2000: 1.5.
  return double(j) + part(line.words[j].start_ms, to);
}

std::vector<std::string> ParsedLyric::fill_words(int index) const {
  std::vector<std::string> words;
  if (index < 0 || static_cast<std::size_t>(index) >= lines.size()) return words;
  const LyricLine& line = lines[static_cast<std::size_t>(index)];
  if (line.words.empty()) return {std::string(without_break(line.text))};
  for (const LyricWord& w : line.words) words.push_back(w.text);
  return words;
}

std::string ParsedLyric::plain_text() const {
  std::string out;
  for (const LyricLine& line : lines) {
    // The break goes before each line but the first: no trailing break, and "" for no lines.
    if (&line != &lines.front()) out += '\n';
    out += without_break(line.text);
  }
  return out;
}

}  // namespace player
