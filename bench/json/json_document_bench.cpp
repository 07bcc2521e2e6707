// What reading a page of replies costs: parse the reply, count the list, then
// one get_text per field and item, exactly as the readers fill a page.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "json/json_document.h"
#include "text/gbk.h"

namespace {

const char* const kFields[] = {"rid", "name", "artist", "songTimeMinutes", "pic"};

std::string read_fixture(const std::string& name) {
  std::ifstream in(std::string(TUNEWELL_JSON_FIXTURES) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A reply with `entries` items in `list_member`, made from the sample's items
// with fresh ids, as program text.
std::string make_reply(const std::string& fixture, const std::string& list_path,
                       const std::string& list_member, int entries) {
  json::JsonDocument sample;
  if (!sample.parse(text::utf8_to_gbk(read_fixture(fixture)))) return {};
  int available = sample.get_count(list_path);
  if (available <= 0) return {};
  const std::regex rid(R"re("rid":\d+)re");
  std::string items;
  for (int k = 0; k < entries; ++k) {
    std::string item = sample.get_item_text(k % available, list_path, true);
    item = std::regex_replace(item, rid, "\"rid\":" + std::to_string(40000000 + k));
    items += (k ? "," : "") + item;
  }
  return R"({"code":200,"curTime":1765530000456,"data":{"total":"424",")" + list_member + R"(":[)" +
         items + "]}}";
}

void read_page(benchmark::State& state, const std::string& reply, const std::string& list_path) {
  if (reply.empty()) {
    state.SkipWithError("sample reply missing");
    return;
  }
  int reads = 0;
  for (auto _ : state) {
    json::JsonDocument doc;
    bool parsed = doc.parse(reply);
    int count = doc.get_count(list_path);
    reads = 0;
    for (int k = 0; k < count; ++k) {
      std::string item = list_path + "[" + std::to_string(k) + "].";
      for (const char* field : kFields) {
        std::string text = doc.get_text(item + field);
        benchmark::DoNotOptimize(text);
        ++reads;
      }
    }
    benchmark::DoNotOptimize(parsed);
  }
  state.counters["reads"] = reads;
  state.counters["reply_bytes"] = static_cast<double>(reply.size());
}

void parse_only(benchmark::State& state, const std::string& reply) {
  for (auto _ : state) {
    json::JsonDocument doc;
    benchmark::DoNotOptimize(doc.parse(reply));
  }
}

const std::string& search_reply() {
  static const std::string reply = make_reply("catalogue-search.json", "data.list", "list", 50);
  return reply;
}

const std::string& chart_reply() {
  static const std::string reply = make_reply("kuwo-chart.json", "data.musicList", "musicList", 80);
  return reply;
}

void BM_SearchPage50(benchmark::State& state) {
  read_page(state, search_reply(), "data.list");
}
void BM_ChartPage80(benchmark::State& state) {
  read_page(state, chart_reply(), "data.musicList");
}
void BM_ParseSearch50(benchmark::State& state) {
  parse_only(state, search_reply());
}
void BM_ParseChart80(benchmark::State& state) {
  parse_only(state, chart_reply());
}

void BM_GetTextOne(benchmark::State& state) {
  json::JsonDocument doc;
  if (!doc.parse(chart_reply())) {
    state.SkipWithError("sample reply missing");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(doc.get_text("data.musicList[40].name"));
}

BENCHMARK(BM_SearchPage50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartPage80)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseSearch50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseChart80)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetTextOne)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
