// fetch_text of a 1 MB body from a loopback server, against the same fetch by
// the curl command. Prints the medians and their ratio. The curl command pays
// for starting a process each time; ten fetches by one curl process show the
// transfer alone.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "net/http_request.h"
#include "support/recording_server.h"

extern char** environ;

namespace {

using testing_support::RecordingServer;
using testing_support::Reply;

constexpr size_t kBodySize = 1024 * 1024;

// One curl process fetching `url` `times` times, each on a fresh connection.
bool run_curl(const std::string& url, int times) {
  std::vector<std::string> args = {"curl", "-s", "--noproxy", "*", "-H", "Connection: close"};
  for (int i = 0; i < times; ++i) {
    args.push_back("-o");
    args.push_back("/dev/null");
    args.push_back(url);
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void fetch_text_1mb(benchmark::State& state, std::string url) {
  for (auto _ : state) {
    std::string body = net::fetch_text({.url = url}).body;
    if (body.size() != kBodySize) state.SkipWithError("short body");
    benchmark::DoNotOptimize(body);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodySize));
}

size_t keep(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// One easy handle per fetch, the body kept in memory: libcurl alone.
void libcurl_easy_1mb(benchmark::State& state, std::string url) {
  for (auto _ : state) {
    std::string body;
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, keep);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    if (curl_easy_perform(easy) != CURLE_OK || body.size() != kBodySize)
      state.SkipWithError("libcurl failed");
    curl_easy_cleanup(easy);
    benchmark::DoNotOptimize(body);
  }
}

void curl_command(benchmark::State& state, std::string url, int times) {
  for (auto _ : state) {
    if (!run_curl(url, times)) state.SkipWithError("curl failed");
  }
}

// Keeps the median of each benchmark to print the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    double ours = medians_["fetch_text/1MB"];
    double curl = medians_["curl_command/1MB"];
    double per_fetch = medians_["curl_command/1MB_x10"] / 10;
    double bare = medians_["libcurl_easy/1MB"];
    std::printf(
        "\nmedian ms: fetch_text 1 MB %.3f, curl command 1 MB %.3f,"
        " curl command 10 x 1 MB %.3f per fetch\n",
        ours, curl, per_fetch);
    if (curl > 0) std::printf("fetch_text / curl command = %.2f\n", ours / curl);
    if (per_fetch > 0)
      std::printf("fetch_text / curl command's per-fetch time of 10 = %.2f\n", ours / per_fetch);
    if (bare > 0)
      std::printf("fetch_text / libcurl alone in process (%.3f ms) = %.2f\n", bare, ours / bare);
  }

 private:
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  RecordingServer server;
  std::string body(kBodySize, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
  server.route("/1mb", Reply::text(body));
  std::string big = server.base_url() + "/1mb";

  auto setup = [](benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(25)->ReportAggregatesOnly(true);
  };
  setup(benchmark::RegisterBenchmark("fetch_text/1MB", fetch_text_1mb, big));
  setup(benchmark::RegisterBenchmark("libcurl_easy/1MB", libcurl_easy_1mb, big));
  setup(benchmark::RegisterBenchmark("curl_command/1MB", curl_command, big, 1));
  setup(benchmark::RegisterBenchmark("curl_command/1MB_x10", curl_command, big, 10));

  // Repetitions of the three interleave at random, so a change of load on a
  // shared machine falls on all of them alike; a later flag can turn it off.
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
