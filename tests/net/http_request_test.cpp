#include "net/http_request.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "scoped_env.h"
#include "support/recording_server.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using net_tests::ScopedEnv;
using std::string;
using testing_support::RecordedRequest;
using testing_support::RecordingServer;
using testing_support::Reply;

const string kAgentLine = "User-Agent: " + string(net::kFixedUserAgent);
const string kDefaultsAfterReferer =
    "Accept: */*\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded";

// Every header line the client sent except Host, which names the server.
std::vector<string> lines_after_host(const RecordedRequest& r) {
  std::vector<string> lines;
  for (const string& line : r.header_lines)
    if (line.rfind("Host:", 0) != 0) lines.push_back(line);
  return lines;
}

std::vector<string> split_crlf(const string& text) {
  std::vector<string> lines;
  size_t from = 0;
  while (from <= text.size()) {
    size_t at = text.find("\r\n", from);
    if (at == string::npos) at = text.size();
    lines.push_back(text.substr(from, at - from));
    from = at + 2;
  }
  return lines;
}

// A port on which nothing listens.
int refused_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

// A listening port whose queue is full and that never accepts: a new
// connection attempt gets no answer, as with a server behind a dropping firewall.
class UnansweredPort {
 public:
  UnansweredPort() {
    listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(listen_fd_, 0);
    socklen_t len = sizeof addr;
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    for (int i = 0; i < 2; ++i) {
      int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
      fillers_.push_back(fd);
    }
    usleep(100000);
  }
  ~UnansweredPort() {
    for (int fd : fillers_) close(fd);
    close(listen_fd_);
  }
  int port() const { return port_; }

 private:
  int listen_fd_;
  int port_;
  std::vector<int> fillers_;
};

class HttpRequest : public ::testing::Test {
 protected:
  void SetUp() override { net::set_time_outs({1500ms, 700ms, 2500ms}); }
  void TearDown() override { net::set_time_outs({}); }

  RecordingServer server_;
};

TEST_F(HttpRequest, UrlOnlySendsFourDefaultHeadersInOrder) {
  server_.route("/p", Reply::text("hi"));
  string url = server_.base_url() + "/p?q=1&r=A";
  EXPECT_EQ(net::fetch_text(url), "hi");

  ASSERT_EQ(server_.request_count(), 1u);
  EXPECT_EQ(server_.requests()[0].head,
            "GET /p?q=1&r=A HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_.port()) +
                "\r\n" + kAgentLine + "\r\nReferer: " + url + "\r\n" + kDefaultsAfterReferer +
                "\r\n\r\n");
}

TEST_F(HttpRequest, CallerHeadersKeepTheirValuesAndGetTheMissingDefaults) {
  server_.route("/h", Reply::text("ok"));
  string url = server_.base_url() + "/h";
  struct Case {
    string headers;
    string cookies;
    std::vector<string> sent;  // after Host
  } cases[] = {
      {"Referer: http://r/\r\nAccept: text/html",
       "",
       {kAgentLine, "Referer: http://r/", "Accept: text/html", "Accept-Language: zh-cn",
        "Content-Type: application/x-www-form-urlencoded"}},
      // Lower-case names do not count: the defaults come as well.
      {"referer: http://r/\r\naccept: a/b",
       "",
       {kAgentLine, "referer: http://r/", "accept: a/b", "Referer: " + url, "Accept: */*",
        "Accept-Language: zh-cn", "Content-Type: application/x-www-form-urlencoded"}},
      // The tests are substring tests.
      {"X-Referer: a",
       "",
       {kAgentLine, "X-Referer: a", "Accept: */*", "Accept-Language: zh-cn",
        "Content-Type: application/x-www-form-urlencoded"}},
      {"Content-Type: application/json",
       "",
       {kAgentLine, "Content-Type: application/json", "Referer: " + url, "Accept: */*",
        "Accept-Language: zh-cn"}},
      // A lone User-Agent line is the agent, sent once.
      {"User-Agent: Tester/1.0",
       "",
       {"User-Agent: Tester/1.0", "Referer: " + url, "Accept: */*", "Accept-Language: zh-cn",
        "Content-Type: application/x-www-form-urlencoded"}},
      {"user-agent: Low/2\r\nX-A: 1",
       "",
       {"user-agent: Low/2", "X-A: 1", "Referer: " + url, "Accept: */*", "Accept-Language: zh-cn",
        "Content-Type: application/x-www-form-urlencoded"}},
      // A header without a value still goes out.
      {"X-Empty:",
       "",
       {kAgentLine, "X-Empty:", "Referer: " + url, "Accept: */*", "Accept-Language: zh-cn",
        "Content-Type: application/x-www-form-urlencoded"}},
      // The chart request's shape: its line first, the cookie text last.
      {"csrf: T0K",
       "_ga=1; _gid=2; _gat=1; kw_token=T0K",
       {kAgentLine, "csrf: T0K", "Referer: " + url, "Accept: */*", "Accept-Language: zh-cn",
        "Content-Type: application/x-www-form-urlencoded",
        "Cookie: _ga=1; _gid=2; _gat=1; kw_token=T0K"}},
  };
  for (const Case& c : cases) {
    server_.clear_requests();
    net::RequestArgs args;
    args.headers = c.headers;
    args.cookies = c.cookies;
    EXPECT_EQ(net::fetch_text(url, args), "ok") << c.headers;
    ASSERT_EQ(server_.request_count(), 1u);
    std::vector<string> sent = lines_after_host(server_.requests()[0]);
    EXPECT_EQ(sent, c.sent) << c.headers;
    // The header variable comes back as the header text that was sent.
    std::vector<string> expected = c.sent;
    if (expected.front() == kAgentLine) expected.erase(expected.begin());
    EXPECT_EQ(split_crlf(args.headers), expected) << c.headers;
  }
}

TEST_F(HttpRequest, SetCookieLinesBecomeTheJar) {
  string url = server_.base_url() + "/c";
  struct Case {
    std::vector<string> set_cookie;
    string cookies_in;
    string set_cookies;
    string cookies_out;
  } cases[] = {
      {{"sid=abc; Path=/; HttpOnly", "lang=zh; Expires=Wed, 21 Oct 2037 07:28:00 GMT"},
       "old=1",
       "sid=abc;lang=zh",
       "sid=abc; lang=zh; old=1"},
      {{"sid=deleted; expires=Thu, 01 Jan 1970 00:00:01 GMT"},
       "sid=x; keep=1",
       "sid=deleted",
       "keep=1"},
      // Without a ";" the line gives an empty entry.
      {{"a=1; Path=/", "bare=1"}, "", "a=1;", "a=1"},
      {{}, "a=1", "", "a=1"},
  };
  for (const Case& c : cases) {
    Reply reply = Reply::text("ok");
    for (const string& v : c.set_cookie) reply.header("Set-Cookie", v);
    server_.route("/c", reply);
    server_.clear_requests();
    net::RequestArgs args;
    args.cookies = c.cookies_in;
    EXPECT_EQ(net::fetch_text(url, args), "ok");
    EXPECT_EQ(args.set_cookies, c.set_cookies) << c.cookies_in;
    EXPECT_EQ(args.cookies, c.cookies_out) << c.cookies_in;
    ASSERT_EQ(server_.request_count(), 1u);
    EXPECT_EQ(server_.requests()[0].header("Cookie"), c.cookies_in);
  }
}

TEST_F(HttpRequest, LocationIsTheHeaderValueOrTheWholeBlock) {
  struct Case {
    std::vector<std::pair<string, string>> headers;
    string location;  // "" = the raw block
  } cases[] = {
      {{{"X-A", "1"}}, ""},
      {{{"Location", "  /there  "}}, "/there"},
      {{{"Content-Location", "/first"}}, "/first"},
      {{{"Content-Location", "/first"}, {"Location", "http://h:1/second"}}, "http://h:1/second"},
  };
  for (const Case& c : cases) {
    Reply reply = Reply::text("ok");
    reply.headers = c.headers;
    server_.route("/l", reply);
    net::RequestArgs args;
    args.location = "left from before";
    EXPECT_EQ(net::fetch_text(server_.base_url() + "/l", args), "ok");
    string block = "HTTP/1.1 200 OK\r\n";
    for (const auto& [name, value] : c.headers) block += name + ": " + value + "\r\n";
    block += "Content-Length: 2\r\n\r\n";
    EXPECT_EQ(args.raw_headers, block);
    EXPECT_EQ(args.location, c.location.empty() ? block : c.location);
  }
}

TEST_F(HttpRequest, RedirectsAreFollowedUnlessNoRedirect) {
  Reply moved = Reply::redirect("/b");
  moved.body = "moved";
  moved.header("Set-Cookie", "r=1; Path=/");
  server_.route("/a", moved);
  server_.route("/b", Reply::text("B"));

  net::RequestArgs follow;
  EXPECT_EQ(net::fetch_text(server_.base_url() + "/a", follow), "B");
  EXPECT_EQ(follow.raw_headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_EQ(follow.location, follow.raw_headers);
  EXPECT_EQ(follow.set_cookies, "");
  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].target(), "/b");
  EXPECT_EQ(requests[1].header("Cookie"), "");  // the library keeps no cookies

  server_.clear_requests();
  net::RequestArgs stay;
  stay.no_redirect = true;
  EXPECT_EQ(net::fetch_text(server_.base_url() + "/a", stay), "moved");
  EXPECT_EQ(stay.location, "/b");
  EXPECT_EQ(stay.cookies, "r=1");
  EXPECT_EQ(server_.request_count(), 1u);
}

TEST_F(HttpRequest, RedirectFromHttpToHttpsIsFollowed) {
  RecordingServer secure(RecordingServer::Scheme::https);
  ScopedEnv ca("TUNEWELL_CA_FILE", secure.certificate_file());
  secure.route("/secure", Reply::text("S"));
  server_.route("/go", Reply::redirect(secure.base_url() + "/secure", 301));
  EXPECT_EQ(net::fetch_text(server_.base_url() + "/go"), "S");
  EXPECT_EQ(secure.request_count(), 1u);
}

TEST_F(HttpRequest, BodiesByMethod) {
  server_.route("/post", Reply::text("done"));
  struct Case {
    int method;
    string post_text;
    string post_bytes;
    string verb;
    string body_sent;
    string post_bytes_after;
    string content_length;
  } cases[] = {
      {1, "ignored", "x\0y"s, "POST", "x\0y"s, "x\0y"s, "3"},
      {1, "a=1&b=2", "", "POST", "a=1&b=2", "a=1&b=2", "7"},
      {1, "", "", "POST", "", "", "0"},
      {2, "q=1", "", "GET", "q=1", "q=1", "3"},
      {7, "", "z", "GET", "z", "z", "1"},
      {0, "q=1", "", "GET", "", "", ""},
  };
  for (const Case& c : cases) {
    server_.clear_requests();
    net::RequestArgs args;
    args.method = c.method;
    args.post_text = c.post_text;
    args.post_bytes = c.post_bytes;
    EXPECT_EQ(net::http_request(server_.base_url() + "/post", args), "done");
    EXPECT_EQ(args.post_bytes, c.post_bytes_after) << c.method;
    ASSERT_EQ(server_.request_count(), 1u);
    RecordedRequest r = server_.requests()[0];
    EXPECT_EQ(r.method(), c.verb) << c.method;
    EXPECT_EQ(r.body, c.body_sent) << c.method;
    EXPECT_EQ(r.header("Content-Length"), c.content_length) << c.method;
    EXPECT_EQ(r.header("Expect"), "") << c.method;
  }
}

TEST_F(HttpRequest, BodyWithNulIsWholeFromHttpRequestAndCutByFetchText) {
  server_.route("/nul", Reply::text("ab\0cd"s));
  net::RequestArgs args;
  EXPECT_EQ(net::http_request(server_.base_url() + "/nul", args), "ab\0cd"s);
  EXPECT_EQ(net::fetch_text(server_.base_url() + "/nul"), "ab");
}

TEST_F(HttpRequest, BodyWithoutLengthEndsWithTheConnection) {
  Reply reply = Reply::text(string(5000, 'x'));
  reply.content_length = false;
  server_.route("/stream", reply);
  EXPECT_EQ(net::fetch_text(server_.base_url() + "/stream"), string(5000, 'x'));
}

TEST_F(HttpRequest, LargeBodyArrivesWhole) {
  string big(3 * 1024 * 1024 + 17, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 % 251);
  server_.route("/big", Reply::text(big));
  net::RequestArgs args;
  EXPECT_EQ(net::http_request(server_.base_url() + "/big", args), big);
}

TEST_F(HttpRequest, DeadOrSilentServersGiveAnEmptyBodyWithinTheTimeOut) {
  const string spaces(5000, ' ');
  auto fault = [](Reply::Fault f, size_t at) {
    Reply r = Reply::text("abcdefghij");
    r.fault = f;
    r.fault_at = at;
    return r;
  };
  server_.route("/never", fault(Reply::Fault::never_answer, 0));
  server_.route("/silent", fault(Reply::Fault::close_silently, 0));
  server_.route("/stall", fault(Reply::Fault::stall_body, 4));
  server_.route("/cut", fault(Reply::Fault::cut_body, 4));
  Reply drip = fault(Reply::Fault::drip, 0);
  drip.content_length = false;
  server_.route("/drip", drip);
  UnansweredPort unanswered;
  using net::Failure;
  struct Case {
    string url;
    string body;
    bool has_headers;
    Failure failure;
  } cases[] = {
      {"http://127.0.0.1:" + std::to_string(refused_port()) + "/", "", false, Failure::unreachable},
      {"http://127.0.0.1:" + std::to_string(unanswered.port()) + "/", "", false,
       Failure::timed_out},
      {server_.base_url() + "/never", "", false, Failure::timed_out},
      {server_.base_url() + "/silent", "", false, Failure::unreachable},
      // Stalled half-way: a time-out is a failure, the part read is dropped.
      {server_.base_url() + "/stall", "", true, Failure::timed_out},
      // Cut half-way: what arrived is returned, as for any failed read.
      {server_.base_url() + "/cut", "abcd", true, Failure::cut},
      // A reply that never ends is cut at the overall limit.
      {server_.base_url() + "/drip", "", true, Failure::timed_out},
  };
  for (const Case& c : cases) {
    auto started = std::chrono::steady_clock::now();
    net::RequestArgs args;
    EXPECT_EQ(net::http_request(c.url, args), c.body) << c.url;
    EXPECT_EQ(args.failure, c.failure) << c.url;
    // A hang guard, well above the time-outs set for the test.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << c.url;
    if (c.has_headers) {
      EXPECT_EQ(args.raw_headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << c.url;
    } else {
      EXPECT_EQ(args.raw_headers, spaces) << c.url;
      EXPECT_EQ(args.location, spaces) << c.url;
    }
    EXPECT_EQ(net::fetch_text(c.url), c.body) << c.url;
  }
}

TEST_F(HttpRequest, HeaderBlockMustFitInFiveThousandCharacters) {
  const string head = "HTTP/1.1 200 OK\r\n";
  const string cookie = "Set-Cookie: k=v; Path=/\r\n";
  const string tail = "Content-Length: 2\r\n\r\n";
  const size_t fixed = head.size() + cookie.size() + string("X-Pad: \r\n").size() + tail.size();
  for (size_t block_size : {4999u, 5000u, 7000u}) {
    Reply reply = Reply::text("ok");
    reply.header("Set-Cookie", "k=v; Path=/");
    reply.header("X-Pad", string(block_size - fixed, 'p'));
    server_.route("/big-head", reply);
    net::RequestArgs args;
    EXPECT_EQ(net::fetch_text(server_.base_url() + "/big-head", args), "ok");
    if (block_size < 5000) {
      EXPECT_EQ(args.raw_headers.size(), block_size);
      EXPECT_EQ(args.set_cookies, "k=v");
    } else {
      // Too long for the buffer: nothing is found in it.
      EXPECT_EQ(args.raw_headers, string(5000, ' ')) << block_size;
      EXPECT_EQ(args.location, string(5000, ' ')) << block_size;
      EXPECT_EQ(args.set_cookies, "") << block_size;
      EXPECT_EQ(args.cookies, "") << block_size;
    }
  }
}

TEST_F(HttpRequest, NamedProxyServesHttpAndEnvironmentProxiesAreIgnored) {
  RecordingServer proxy;
  proxy.set_handler([](const RecordedRequest&) { return Reply::text("via proxy"); });
  server_.route("/direct", Reply::text("direct"));
  string proxy_url = proxy.base_url();
  ScopedEnv http_proxy("http_proxy", proxy_url);
  ScopedEnv https_proxy("https_proxy", proxy_url);
  ScopedEnv all_proxy("ALL_PROXY", proxy_url);
  ScopedEnv no_proxy("no_proxy", std::nullopt);

  // fetch_text passes an empty proxy: no proxy at all.
  EXPECT_EQ(net::fetch_text(server_.base_url() + "/direct"), "direct");
  net::RequestArgs direct;  // proxy absent: direct access
  EXPECT_EQ(net::http_request(server_.base_url() + "/direct", direct), "direct");
  EXPECT_EQ(proxy.request_count(), 0u);

  net::RequestArgs named;
  named.proxy = "127.0.0.1:" + std::to_string(proxy.port());
  EXPECT_EQ(net::fetch_text("http://tunewell.invalid/p?x=1", named), "via proxy");
  ASSERT_EQ(proxy.request_count(), 1u);
  EXPECT_EQ(proxy.requests()[0].request_line, "GET http://tunewell.invalid/p?x=1 HTTP/1.1");

  // The list names a proxy for http only; https goes direct.
  RecordingServer secure(RecordingServer::Scheme::https);
  ScopedEnv ca("TUNEWELL_CA_FILE", secure.certificate_file());
  secure.route("/s", Reply::text("secure"));
  net::RequestArgs for_https;
  for_https.proxy = named.proxy;
  EXPECT_EQ(net::fetch_text(secure.base_url() + "/s", for_https), "secure");
  EXPECT_EQ(proxy.request_count(), 1u);
}

class HttpsRequest : public HttpRequest {
 protected:
  RecordingServer secure_{RecordingServer::Scheme::https};
};

TEST_F(HttpsRequest, MixedCaseHostAndExplicitPortReachThePathOverTls) {
  ScopedEnv ca("TUNEWELL_CA_FILE", secure_.certificate_file());
  secure_.route("/Some/Path", Reply::text("tls"));
  string port = std::to_string(secure_.port());
  EXPECT_EQ(net::fetch_text("https://LocalHost:" + port + "/Some/Path?A=1&b=Two"), "tls");
  ASSERT_EQ(secure_.request_count(), 1u);
  RecordedRequest r = secure_.requests()[0];
  EXPECT_EQ(r.request_line, "GET /Some/Path?A=1&b=Two HTTP/1.1");
  EXPECT_EQ(r.header("Host"), "localhost:" + port);

  // The scheme text alone chooses TLS: any case of "https", never the port.
  EXPECT_EQ(net::fetch_text("HTTPS://127.0.0.1:" + port + "/Some/Path"), "tls");
  EXPECT_EQ(net::fetch_text("http://127.0.0.1:" + port + "/Some/Path"), "");
  EXPECT_EQ(secure_.request_count(), 2u);
}

TEST_F(HttpsRequest, UntrustedCertificateGivesNothing) {
  ScopedEnv ca("TUNEWELL_CA_FILE", std::nullopt);
  secure_.route("/x", Reply::text("secret"));
  net::RequestArgs args;
  EXPECT_EQ(net::http_request(secure_.base_url() + "/x", args), "");
  EXPECT_EQ(secure_.request_count(), 0u);
}

}  // namespace
