// fetch_text of a 1 MB body from a loopback server, against the same fetch by
// the curl command. Prints the medians and their ratio. The curl command pays
// for starting a process each time; the tiny fetch shows how much that is.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <string>

#include "net/http_request.h"
#include "support/recording_server.h"

extern char** environ;

namespace {

using testing_support::RecordingServer;
using testing_support::Reply;

constexpr size_t kBodySize = 1024 * 1024;

bool run_curl(const std::string& url) {
  std::string out = "/dev/null";
  const char* argv[] = {"curl", "-s", "--noproxy", "*", "-o", out.c_str(), url.c_str(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
    return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void fetch_text_1mb(benchmark::State& state, std::string url) {
  for (auto _ : state) {
    std::string body = net::fetch_text(url);
    if (body.size() != kBodySize) state.SkipWithError("short body");
    benchmark::DoNotOptimize(body);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodySize));
}

void curl_command(benchmark::State& state, std::string url) {
  for (auto _ : state) {
    if (!run_curl(url)) state.SkipWithError("curl failed");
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
    double tiny = medians_["curl_command/tiny"];
    std::printf(
        "\nmedian ms: fetch_text 1 MB %.3f, curl command 1 MB %.3f, curl command tiny %.3f\n", ours,
        curl, tiny);
    if (curl > 0) std::printf("fetch_text / curl command = %.2f\n", ours / curl);
    if (curl - tiny > 0)
      std::printf("fetch_text / (curl command less its start-up) = %.2f\n", ours / (curl - tiny));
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
  server.route("/tiny", Reply::text("x"));
  std::string big = server.base_url() + "/1mb";
  std::string tiny = server.base_url() + "/tiny";

  auto setup = [](benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(25)->ReportAggregatesOnly(true);
  };
  setup(benchmark::RegisterBenchmark("fetch_text/1MB", fetch_text_1mb, big));
  setup(benchmark::RegisterBenchmark("curl_command/1MB", curl_command, big));
  setup(benchmark::RegisterBenchmark("curl_command/tiny", curl_command, tiny));

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
