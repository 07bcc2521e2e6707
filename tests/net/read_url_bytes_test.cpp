/*
 * Checks net::read_url_bytes, the all-or-nothing byte reader, against a local RecordingServer. A
 * whole body comes back as is, while an error status, a cut or stalled body, a silent server or an
 * unreachable address gives an empty string. It also pins the exact request the reader sends and
 * its use of the extra certificate for HTTPS. The fixture sets short process time-outs so the
 * failing cases end quickly, and resets them after each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "net/http_request.h"
#include "scoped_env.h"
#include "support/recording_server.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using std::string;
using testing_support::RecordingServer;
using testing_support::Reply;

class ReadUrlBytes : public ::testing::Test {
 protected:
  // Short limits make the stall and never-answer cases end well inside the 10 s hang guard.
  void SetUp() override { net::set_time_outs({1500ms, 700ms}); }
  void TearDown() override { net::set_time_outs({}); }

  RecordingServer server_;
};

TEST_F(ReadUrlBytes, ReturnsTheWholeBodyOrNothing) {
  // Binary bytes that contain CR, LF and NUL, plus 70000 more, so any text handling or truncation
  // would change the result.
  const string picture = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s + string(70000, '\x7F');
  server_.route("/pic.png", Reply::text(picture));
  server_.route("/missing", Reply::text("no such file", 404));
  server_.route("/moved", Reply::redirect("/pic.png"));
  Reply cut = Reply::text(picture);
  cut.fault = Reply::Fault::cut_body;
  cut.fault_at = 1000;
  server_.route("/cut", cut);
  // A copy of cut, so it also goes wrong after 1000 bytes, here by stalling.
  Reply stall = cut;
  stall.fault = Reply::Fault::stall_body;
  server_.route("/stall", stall);
  Reply never;
  never.fault = Reply::Fault::never_answer;
  server_.route("/never", never);

  struct Case {
    string url;
    string bytes;
  } cases[] = {
      {server_.base_url() + "/pic.png", picture},
      {server_.base_url() + "/moved", picture},
      {server_.base_url() + "/missing", ""},
      {server_.base_url() + "/cut", ""},
      {server_.base_url() + "/stall", ""},
      {server_.base_url() + "/never", ""},
      {"http://127.0.0.1:1/", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(net::read_url_bytes(c.url), c.bytes) << c.url;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << c.url;  // hang guard
  }
}

TEST_F(ReadUrlBytes, SendsAPlainHttp10GetWithOnlyAcceptAll) {
  server_.route("/track.mp3", Reply::text("ID3"));
  EXPECT_EQ(net::read_url_bytes(server_.base_url() + "/track.mp3?x=1"), "ID3");
  ASSERT_EQ(server_.request_count(), 1u);
  auto r = server_.requests()[0];
  EXPECT_EQ(r.request_line, "GET /track.mp3?x=1 HTTP/1.0");
  // Exactly three headers in this order, with none of the Referer, language or content-type
  // defaults that fetch adds.
  EXPECT_EQ(r.header_names(), (std::vector<string>{"Host", "User-Agent", "Accept"}));
  EXPECT_EQ(r.header("Accept"), "*/*");
}

TEST_F(ReadUrlBytes, ReadsHttpsWithTheExtraCertificate) {
  RecordingServer secure(RecordingServer::Scheme::https);
  secure.route("/p", Reply::text("secure bytes"));
  {
    net_tests::ScopedEnv ca("TUNEWELL_CA_FILE", secure.certificate_file());
    EXPECT_EQ(net::read_url_bytes(secure.base_url() + "/p"), "secure bytes");
  }
  // Without the variable the same server is not trusted and the read gives nothing.
  net_tests::ScopedEnv no_ca("TUNEWELL_CA_FILE", std::nullopt);
  EXPECT_EQ(net::read_url_bytes(secure.base_url() + "/p"), "");
}

}  // namespace
