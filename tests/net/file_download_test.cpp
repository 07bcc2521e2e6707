/*
 * Tests net::download_to_file against a local RecordingServer writing into a fresh temporary
 * folder, and net::content_length_of on header lists. Each fixture test checks the returned
 * Failure, the target's bytes, and that the folder holds only the target, so no partial file
 * survives. Failure cases first write a known old file and check that it is untouched. Progress
 * callbacks are checked for order and final totals.
 */
#include "net/file_download.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/recording_server.h"
#include "support/temp_dir.h"
#include "text/gbk.h"
#include "wait.h"

namespace {

namespace fs = std::filesystem;
using net::download_to_file;
using net::Failure;
using testing_support::read_file;
using testing_support::RecordingServer;
using testing_support::Reply;
using testing_support::TempDir;
using testing_support::write_file;

// Deterministic bytes that vary with position and include zeros: byte i is (7i + i/256) mod 256.
// Example: i = 256 gives (1792 + 1) & 0xFF = 1.
std::string body_of(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>((i * 7 + i / 256) & 0xFF);
  return s;
}

// directory_iterator's order is unspecified, so callers compare only with empty or one-entry
// lists.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  return names;
}

class FileDownload : public ::testing::Test {
 protected:
  // Runs before each test. The short time-outs make the stalled-body case fail within seconds.
  void SetUp() override {
    net::set_time_outs({std::chrono::milliseconds(3000), std::chrono::milliseconds(1500)});
  }
  std::string target() const { return (dir.path() / "X - Y.mp3").string(); }
  TempDir dir;
  RecordingServer server;
};

TEST_F(FileDownload, CompleteReplyLandsWithTheExactBytesAndTheRequestIsAPlainGet) {
  const std::string body = body_of(300000);  // several chunks, NUL bytes included
  server.route("/files/a.mp3", Reply::text(body));
  std::vector<std::pair<long long, long long>> seen;
  ASSERT_EQ(download_to_file(server.base_url() + "/files/a.mp3?x=1", target(),
                             [&](long long r, long long t) { seen.emplace_back(r, t); }),
            Failure::none);
  EXPECT_EQ(read_file(target()), body);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"X - Y.mp3"});
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The exact head pins HTTP/1.0, the header set and its order. It also requires the query string
  // to reach the server unchanged.
  EXPECT_EQ(requests[0].head,
            "GET /files/a.mp3?x=1 HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                "\r\nUser-Agent: " + std::string(net::kFixedUserAgent) + "\r\nAccept: */*\r\n\r\n");
  ASSERT_FALSE(seen.empty());
  const auto size = static_cast<long long>(body.size());
  EXPECT_EQ(seen.back(), std::make_pair(size, size));
  // Progress must end at (size, size) and its received count must never go backwards.
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1].first, seen[i].first);
}

TEST_F(FileDownload, ReplyWithoutLengthIsTakenWholeAndRedirectsAreFollowed) {
  Reply whole = Reply::text("ID3-no-length");
  // Without Content-Length the body runs until the server closes, and progress reports a total of
  // -1.
  whole.content_length = false;
  server.route("/real.mp3", whole);
  server.route("/moved.mp3", Reply::redirect(server.base_url() + "/real.mp3"));
  std::vector<long long> totals;
  ASSERT_EQ(download_to_file(server.base_url() + "/moved.mp3", target(),
                             [&](long long, long long t) { totals.push_back(t); }),
            Failure::none);
  EXPECT_EQ(read_file(target()), "ID3-no-length");
  ASSERT_FALSE(totals.empty());
  EXPECT_EQ(totals.back(), -1);
}

TEST_F(FileDownload, FailuresLeaveAnEarlierGoodFileAsItWas) {
  struct Case {
    const char* what;
    Reply reply;
    Failure failure;
  };
  // cut closes after 50000 of 100000 bytes. stall stops sending after 10, so only the fixture's
  // time-out ends it. Both count as cut, as does an empty body with or without a length.
  Reply cut = Reply::text(body_of(100000));
  cut.fault = Reply::Fault::cut_body;
  cut.fault_at = 50000;
  Reply stall = Reply::text(body_of(1000));
  stall.fault = Reply::Fault::stall_body;
  stall.fault_at = 10;
  Reply silent;
  silent.fault = Reply::Fault::close_silently;
  Reply empty_no_length = Reply::text("");
  empty_no_length.content_length = false;
  const Case cases[] = {
      {"cut half-way", cut, Failure::cut},
      {"stalled half-way", stall, Failure::cut},
      {"not found", Reply::text("not found", 404), Failure::bad_status},
      {"server error", Reply::text("oops", 500), Failure::bad_status},
      {"redirected to a missing file", Reply::redirect("/nowhere.mp3"), Failure::bad_status},
      {"empty body", Reply::text(""), Failure::cut},
      {"empty body without length", empty_no_length, Failure::cut},
      {"connection closed without a reply", silent, Failure::unreachable},
  };
  // The old file is rewritten before each case, so one case's outcome cannot hide another's. The
  // route at /a.mp3 is replaced each time.
  for (const auto& c : cases) {
    write_file(target(), "good old track");
    server.route("/a.mp3", c.reply);
    EXPECT_EQ(download_to_file(server.base_url() + "/a.mp3", target()), c.failure) << c.what;
    EXPECT_EQ(read_file(target()), "good old track") << c.what;
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"X - Y.mp3"}) << c.what;
  }
}

TEST_F(FileDownload, NothingToReachWritesNothing) {
  int dead_port;
  {
    // A server is started and destroyed only to learn a port where nothing listens any more.
    RecordingServer gone;
    dead_port = gone.port();
  }
  EXPECT_EQ(download_to_file("http://127.0.0.1:" + std::to_string(dead_port) + "/a.mp3", target()),
            Failure::unreachable);
  EXPECT_EQ(download_to_file("", target()), Failure::no_link);
  server.route("/a.mp3", Reply::text("data"));
  // A target inside a missing folder gives not_writable. None of the three calls leaves anything
  // in dir.
  EXPECT_EQ(download_to_file(server.base_url() + "/a.mp3", (dir.path() / "missing/x.mp3").string()),
            Failure::not_writable);
  EXPECT_TRUE(names_in(dir.path()).empty());
}

TEST_F(FileDownload, ACancelPartWayStopsTheTransferAndWritesNothing) {
  // Ten-second time-outs make sure only the cancel flag can end the transfer within the five
  // seconds checked below.
  net::set_time_outs({std::chrono::seconds(10), std::chrono::seconds(10)});  // only the flag
  Reply held = Reply::text(body_of(100000));
  held.gate = "held";
  // The gate lets 1000 bytes through and holds the rest, so the worker is mid-transfer when the
  // flag is set.
  held.gate_after = 1000;
  server.close_gate("held");
  server.route("/a.mp3", held);
  write_file(target(), "good old track");
  std::atomic<bool> cancel{false};
  std::atomic<long long> received{0};
  Failure failure = Failure::none;
  std::thread worker([&] {
    failure = download_to_file(
        server.base_url() + "/a.mp3", target(), [&](long long r, long long) { received = r; },
        &cancel);
  });
  const bool part_came = net_tests::wait_for([&] { return received == 1000; });
  const auto cancelled_at = std::chrono::steady_clock::now();
  cancel = true;
  worker.join();
  // Asserted only after join: returning early with a joinable std::thread would terminate the
  // program.
  ASSERT_TRUE(part_came);
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled_at, std::chrono::seconds(5));
  EXPECT_EQ(failure, Failure::cancelled);
  EXPECT_EQ(read_file(target()), "good old track");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"X - Y.mp3"});
  server.open_gate("held");
}

TEST_F(FileDownload, GbkNamesAreWrittenAsUtf8OnDisk) {
  server.route("/a.mp3", Reply::text("abcd"));
  const std::string name_utf8 = "夜空信号 - 林小北.mp3";
  // The target is passed in GBK, yet the file must appear under its UTF-8 name.
  const std::string target_gbk = text::utf8_to_gbk((dir.path() / name_utf8).string());
  ASSERT_EQ(download_to_file(server.base_url() + "/a.mp3", target_gbk), Failure::none);
  EXPECT_EQ(read_file(dir.path() / name_utf8), "abcd");
}

// A disk that refuses more bytes part-way (here the process's file size limit)
// is told as such, and the earlier file and the folder stay as they were.
TEST_F(FileDownload, AWriteRefusedPartWayStopsTheTransferAndKeepsTheOldFile) {
  const std::string body = body_of(6 * 1024 * 1024);  // several write-back steps
  server.route("/a.mp3", Reply::text(body));
  write_file(target(), "good old track");
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  // SIGXFSZ is ignored so an oversized write returns an error instead of killing the process. The
  // 6 MiB body passes the 5 MiB limit part-way. The limit and handler are restored before any
  // check, so a failure cannot leave them set.
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit limited = before;
  limited.rlim_cur = 5 * 1024 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const Failure why = download_to_file(server.base_url() + "/a.mp3", target());
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(why, Failure::not_writable);
  EXPECT_EQ(read_file(target()), "good old track");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"X - Y.mp3"});
  // The same download within the limit lands whole.
  ASSERT_EQ(download_to_file(server.base_url() + "/a.mp3", target()), Failure::none);
  EXPECT_EQ(read_file(target()), body);
}

TEST(FileDownloadHttps, SecureLinksAreVerifiedAgainstTheTrustedCertificates) {
  RecordingServer secure(RecordingServer::Scheme::https);
  secure.route("/a.mp3", Reply::text("secure bytes"));
  TempDir dir;
  const std::string target = (dir.path() / "a.mp3").string();
  // The variable is process-wide. Without it the self-signed certificate is untrusted, and naming
  // the server's certificate file makes the same download succeed.
  unsetenv("TUNEWELL_CA_FILE");
  EXPECT_EQ(download_to_file(secure.base_url() + "/a.mp3", target), Failure::untrusted);
  setenv("TUNEWELL_CA_FILE", secure.certificate_file().c_str(), 1);
  ASSERT_EQ(download_to_file(secure.base_url() + "/a.mp3", target), Failure::none);
  EXPECT_EQ(read_file(target), "secure bytes");
  unsetenv("TUNEWELL_CA_FILE");
}

TEST(ContentLength, ReadFromTheReplyHeaders) {
  struct Case {
    net::Headers headers;
    long long length;
  };
  // Header names match in any case and the first Content-Length wins. 999999999999999999 still
  // parses, while 10^18, signs, spaces, letters, empty values or no header give -1.
  const Case cases[] = {
      {{{"Content-Length", "1234"}}, 1234},
      {{{"X-A", "1"}, {"content-length", "7"}}, 7},
      {{{"Content-Length", "5"}, {"Content-Length", "6"}}, 5},
      {{{"Content-Length", "999999999999999999"}}, 999999999999999999},
      {{{"Content-Length", "1000000000000000000"}}, -1},
      {{{"X-Content-Length", "5"}}, -1},
      {{{"Content-Length", "abc"}}, -1},
      {{{"Content-Length", "-1"}}, -1},
      {{{"Content-Length", "1 2"}}, -1},
      {{{"Content-Length", ""}}, -1},
      {{}, -1},
  };
  for (const auto& c : cases) {
    // Each failure is labelled with the last header's value, or "(none)" for an empty list.
    const std::string what = c.headers.empty() ? "(none)" : c.headers.back().value;
    EXPECT_EQ(net::content_length_of(c.headers), c.length) << what;
  }
}

}  // namespace
