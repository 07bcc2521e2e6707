// Cost of the lyric rules: what a position change costs (a look-up in the
// lines read from a typical lyric) and what loading a lyric file's text costs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "player/lyric_rules.h"
#include "player/lyric_timeline.h"
#include "text/gbk.h"

namespace {

// A four-minute song in the common layout, one line every three seconds.
std::string common_layout_lyric() {
  std::string text = "[ti:歌名]\r\n[ar:歌手]\r\n[al:专辑]\r\n";
  for (int s = 0; s < 240; s += 3) {
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "[%02d:%02d.%02d]", s / 60, s % 60, s % 100);
    text += stamp;
    text += "这是一行歌词 line " + std::to_string(s) + "\r\n";
  }
  return text;
}

void scan_at_position_change(benchmark::State& st) {
  auto pieces = player::split_lyric_pieces(text::utf8_to_gbk(common_layout_lyric()));
  const player::LyricTimeline timeline(pieces);
  long long second = 0;
  for (auto _ : st) {
    auto line = timeline.line_at(second++ % 240);
    benchmark::DoNotOptimize(line);
  }
  st.counters["pieces"] = static_cast<double>(pieces.size());
}
BENCHMARK(scan_at_position_change);

void load_lyric_text(benchmark::State& st) {
  const std::string utf8 = common_layout_lyric();
  for (auto _ : st) {
    auto pieces = player::split_lyric_pieces(player::lyric_text_of(utf8));
    player::LyricTimeline timeline(pieces);
    benchmark::DoNotOptimize(timeline);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * utf8.size()));
}
BENCHMARK(load_lyric_text);

}  // namespace
