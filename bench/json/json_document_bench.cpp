// What reading a reply costs: the typed readers of json/replies.h on replies as
// the services send them (UTF-8), built from the test samples at a full page.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "json/replies.h"

namespace {

std::string read_fixture(const std::string& name) {
  std::ifstream in(std::string(TUNEWELL_JSON_FIXTURES) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A reply with `entries` items in data.`list_member`, made from the sample's
// items (track items with fresh ids); "" when the sample is missing.
std::string make_reply(const std::string& fixture, const std::string& list_member, int entries,
                       bool fresh_ids) {
  const nlohmann::json sample = nlohmann::json::parse(read_fixture(fixture), nullptr, false);
  if (sample.is_discarded() || !sample["data"][list_member].is_array()) return {};
  const nlohmann::json& items = sample["data"][list_member];
  if (items.empty()) return {};
  nlohmann::json list = nlohmann::json::array();
  for (int k = 0; k < entries; ++k) {
    nlohmann::json item = items[static_cast<std::size_t>(k) % items.size()];
    if (fresh_ids) item["rid"] = 40000000 + k;
    list.push_back(std::move(item));
  }
  nlohmann::json reply = {{"code", 200}, {"curTime", 1765530000456}};
  reply["data"] = {{"total", "424"}, {list_member, std::move(list)}};
  return reply.dump();
}

const std::string& search_reply() {
  static const std::string reply = make_reply("catalogue-search.json", "list", 50, true);
  return reply;
}

const std::string& chart_reply() {
  static const std::string reply = make_reply("kuwo-chart.json", "musicList", 80, true);
  return reply;
}

// A lyric of a long song: a line every few seconds.
const std::string& lyric_reply() {
  static const std::string reply = make_reply("kuwo-lyric.json", "lrclist", 90, false);
  return reply;
}

const std::string& link_reply() {
  static const std::string reply = read_fixture("catalogue-link.json");
  return reply;
}

void read_rows(benchmark::State& state, const std::string& reply, const char* list_path) {
  if (reply.empty()) {
    state.SkipWithError("sample reply missing");
    return;
  }
  std::size_t rows = 0;
  for (auto _ : state) {
    auto read = json::read_track_rows(reply, list_path);
    rows = read ? read->size() : 0;
    benchmark::DoNotOptimize(read);
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["reply_bytes"] = static_cast<double>(reply.size());
}

void BM_SearchPage50(benchmark::State& state) {
  read_rows(state, search_reply(), "data.list");
}
void BM_ChartPage80(benchmark::State& state) {
  read_rows(state, chart_reply(), "data.musicList");
}

void BM_LyricLines90(benchmark::State& state) {
  const std::string& reply = lyric_reply();
  if (reply.empty()) {
    state.SkipWithError("sample reply missing");
    return;
  }
  std::size_t lines = 0;
  for (auto _ : state) {
    auto read = json::read_lyric_lines(reply);
    lines = read.size();
    benchmark::DoNotOptimize(read);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["reply_bytes"] = static_cast<double>(reply.size());
}

void BM_PlayLink(benchmark::State& state) {
  const std::string& reply = link_reply();
  if (reply.empty()) {
    state.SkipWithError("sample reply missing");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(json::read_play_link(reply));
  state.counters["reply_bytes"] = static_cast<double>(reply.size());
}

BENCHMARK(BM_SearchPage50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChartPage80)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LyricLines90)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlayLink)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
