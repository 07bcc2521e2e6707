// What reading a page of replies costs: the typed reader on the reply as the
// service sends it (UTF-8), and beside it the document the call sites not yet
// moved still use (the reply in GBK, one get_count, one get_text per field and
// item).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "json/json_document.h"
#include "json/replies.h"
#include "text/gbk.h"

namespace {

const char* const kFields[] = {"rid", "name", "artist", "songTimeMinutes", "pic"};

std::string read_fixture(const std::string& name) {
  std::ifstream in(std::string(TUNEWELL_JSON_FIXTURES) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A reply with `entries` items in data.`list_member`, made from the sample's
// items with fresh ids; "" when the sample is missing.
std::string make_reply(const std::string& fixture, const std::string& list_member, int entries) {
  const nlohmann::json sample = nlohmann::json::parse(read_fixture(fixture), nullptr, false);
  if (sample.is_discarded() || !sample["data"][list_member].is_array()) return {};
  const nlohmann::json& items = sample["data"][list_member];
  if (items.empty()) return {};
  nlohmann::json list = nlohmann::json::array();
  for (int k = 0; k < entries; ++k) {
    nlohmann::json item = items[static_cast<std::size_t>(k) % items.size()];
    item["rid"] = 40000000 + k;
    list.push_back(std::move(item));
  }
  nlohmann::json reply = {{"code", 200}, {"curTime", 1765530000456}};
  reply["data"] = {{"total", "424"}, {list_member, std::move(list)}};
  return reply.dump();
}

const std::string& search_reply() {
  static const std::string reply = make_reply("catalogue-search.json", "list", 50);
  return reply;
}

const std::string& chart_reply() {
  static const std::string reply = make_reply("kuwo-chart.json", "musicList", 80);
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

void read_document(benchmark::State& state, const std::string& utf8_reply,
                   const std::string& list_path) {
  const std::string reply = text::utf8_to_gbk(utf8_reply);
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

void BM_SearchPage50(benchmark::State& state) {
  read_rows(state, search_reply(), "data.list");
}
void BM_ChartPage80(benchmark::State& state) {
  read_rows(state, chart_reply(), "data.musicList");
}
void BM_SearchPage50Document(benchmark::State& state) {
  read_document(state, search_reply(), "data.list");
}
void BM_ChartPage80Document(benchmark::State& state) {
  read_document(state, chart_reply(), "data.musicList");
}

void BM_GetTextOne(benchmark::State& state) {
  json::JsonDocument doc;
  if (!doc.parse(text::utf8_to_gbk(chart_reply()))) {
    state.SkipWithError("sample reply missing");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(doc.get_text("data.musicList[40].name"));
}

BENCHMARK(BM_SearchPage50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChartPage80)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchPage50Document)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChartPage80Document)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetTextOne)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
