/*
 * Drives net::fetch, net::fetch_text and net::read_url_bytes against a local RecordingServer and
 * checks both what goes out on the wire and what comes back in net::Result. Each test routes
 * replies on the server, makes one or more requests, then inspects the recorded requests and the
 * result's failure kind, status, headers, body and cookie helpers. The fixture sets short
 * process-wide time-outs in SetUp and resets them in TearDown, and the tests that expect a
 * time-out depend on those short limits. Tests that need no reply at all get their ports from
 * refused_port and UnansweredPort rather than from the server.
 */
#include "net/http_request.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "scoped_env.h"
#include "support/recording_server.h"
#include "wait.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using net::Failure;
using net::Headers;
using net_tests::ScopedEnv;
using std::string;
using testing_support::RecordedRequest;
using testing_support::RecordingServer;
using testing_support::Reply;

// Expected first line after Host whenever the caller gives no agent of its own; it is built from
// the library's constant so the tests follow that constant.
const string kAgentLine = "User-Agent: " + string(net::kFixedUserAgent);

// Every header line the client sent except Host, which names the server.
std::vector<string> lines_after_host(const RecordedRequest& r) {
  std::vector<string> lines;
  // rfind at position 0 is a prefix test, and it is case-sensitive, so only a line spelled exactly
  // "Host:" is skipped.
  for (const string& line : r.header_lines)
    if (line.rfind("Host:", 0) != 0) lines.push_back(line);
  return lines;
}

// A port on which nothing listens.
int refused_port() {
  // Binding to port 0 lets the kernel pick a free loopback port, and getsockname reads that port
  // back. The socket never listens and is closed before returning, so nothing is left listening on
  // the number returned.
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
    // Port 0 again lets the kernel choose, and the backlog of 0 keeps the accept queue as short as
    // the kernel allows.
    listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(listen_fd_, 0);
    socklen_t len = sizeof addr;
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Two non-blocking connects that nobody accepts take up the queue. They are non-blocking so
    // the constructor does not wait on them, and their results are not checked because they only
    // need to stay pending.
    for (int i = 0; i < 2; ++i) {
      int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
      fillers_.push_back(fd);
    }
    // The 100 ms pause gives the filler handshakes time to settle into the queue before a test
    // connects.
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
  // Descriptors of the filler connections; the destructor closes them before the listener.
  std::vector<int> fillers_;
};

class HttpRequest : public ::testing::Test {
 protected:
  // Keeping all three limits small lets the time-out cases in this file finish quickly. The second
  // value is the idle limit that the slow-reply test goes past.
  void SetUp() override { net::set_time_outs({1500ms, 700ms, 2500ms}); }
  // Empty braces put back the default time-outs, so later tests in the same process are not held
  // to these short ones.
  void TearDown() override { net::set_time_outs({}); }

  // Each test gets its own server, so requests() holds only that test's traffic.
  RecordingServer server_;
};

TEST_F(HttpRequest, UrlOnlySendsFourDefaultHeadersInOrder) {
  server_.route("/p", Reply::text("hi"));
  // The query stays as written in the request line, and the full URL, query included, goes out as
  // the default Referer.
  string url = server_.base_url() + "/p?q=1&r=A";
  const net::Result result = net::fetch_text({.url = url});
  EXPECT_EQ(result.failure, Failure::none);
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(result.body, "hi");

  ASSERT_EQ(server_.request_count(), 1u);
  // These are the exact bytes of the head: request line, Host with the numeric address and port,
  // then the agent, Referer, Accept, Accept-Language and Content-Type defaults in that order,
  // ended by the empty line. No Content-Length is expected, since a GET with no body sends none.
  EXPECT_EQ(server_.requests()[0].head,
            "GET /p?q=1&r=A HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_.port()) +
                "\r\n" + kAgentLine + "\r\nReferer: " + url +
                "\r\nAccept: */*\r\nAccept-Language: zh-cn\r\nContent-Type: "
                "application/x-www-form-urlencoded\r\n\r\n");
}

TEST_F(HttpRequest, CallerHeadersGoFirstInOrderAndTheMissingDefaultsAfter) {
  server_.route("/h", Reply::text("ok"));
  const string url = server_.base_url() + "/h";
  const string language = "Accept-Language: zh-cn";
  const string form = "Content-Type: application/x-www-form-urlencoded";
  // Each case lists the expected lines after Host. The fixed agent line comes first unless the
  // caller gives an agent, which is then sent only where the caller put it. Caller headers keep
  // their order and spelling. A default whose name the caller used, in any letter case, is left
  // out, and the rest follow in their fixed order. Cookies, when given, go last as one Cookie
  // line.
  struct Case {
    const char* what;
    Headers headers;
    string cookies;
    std::vector<string> sent;  // after Host
  } cases[] = {
      {"given defaults keep their values",
       {{"Referer", "http://r/"}, {"Accept", "text/html"}},
       "",
       {kAgentLine, "Referer: http://r/", "Accept: text/html", language, form}},
      {"names in any case count",
       {{"referer", "http://r/"}, {"ACCEPT", "a/b"}},
       "",
       {kAgentLine, "referer: http://r/", "ACCEPT: a/b", language, form}},
      {"a name that merely holds a default's is no default",
       {{"X-Referer", "a"}},
       "",
       {kAgentLine, "X-Referer: a", "Referer: " + url, "Accept: */*", language, form}},
      {"a given content type",
       {{"Content-Type", "application/json"}},
       "",
       {kAgentLine, "Content-Type: application/json", "Referer: " + url, "Accept: */*", language}},
      {"a given agent is sent once, where it stands",
       {{"X-A", "1"}, {"user-agent", "Tester/1.0"}},
       "",
       {"X-A: 1", "user-agent: Tester/1.0", "Referer: " + url, "Accept: */*", language, form}},
      {"a header without a value still goes out",
       {{"X-Empty", ""}},
       "",
       {kAgentLine, "X-Empty:", "Referer: " + url, "Accept: */*", language, form}},
      {"a repeated name goes out each time, in order",
       {{"X-Twice", "1"}, {"X-Other", "o"}, {"X-Twice", "2"}},
       "",
       {kAgentLine, "X-Twice: 1", "X-Other: o", "X-Twice: 2", "Referer: " + url, "Accept: */*",
        language, form}},
      // The chart request: its token line first, the cookie text last.
      {"the chart request",
       {{"csrf", "T0K"}},
       "_ga=1; _gid=2; _gat=1; kw_token=T0K",
       {kAgentLine, "csrf: T0K", "Referer: " + url, "Accept: */*", language, form,
        "Cookie: _ga=1; _gid=2; _gat=1; kw_token=T0K"}},
  };
  for (const Case& c : cases) {
    // Cleared each round so that requests()[0] is this case's request.
    server_.clear_requests();
    EXPECT_EQ(net::fetch_text({.url = url, .headers = c.headers, .cookies = c.cookies}).body, "ok")
        << c.what;
    ASSERT_EQ(server_.request_count(), 1u) << c.what;
    EXPECT_EQ(lines_after_host(server_.requests()[0]), c.sent) << c.what;
  }
}

// A header that cannot stand as one line would smuggle another one in: the
// request is not sent at all.
TEST_F(HttpRequest, HeadersThatAreNotOneLineKeepTheRequestFromGoingOut) {
  server_.route("/h", Reply::text("ok"));
  // Each case puts a CR or LF in a name or value, a colon in a name, or leaves the name empty. The
  // last case mixes a good header with a bad one, showing that one bad header stops the whole
  // request.
  const Headers cases[] = {
      {{"X-A", "1\r\nX-Injected: 1"}},
      {{"X-A", "1\nX-Injected: 1"}},
      {{"X-A", "1\r"}},
      {{"X-A\r\nX-Injected", "1"}},
      {{"X-A: 1", "2"}},
      {{"", "no name"}},
      {{"X-Good", "1"}, {"X-Bad", "\n"}},
  };
  for (const Headers& headers : cases) {
    const net::Result result =
        net::fetch_text({.url = server_.base_url() + "/h", .headers = headers});
    // The refusal is reported as unreachable. The message uses headers.back() because the bad
    // header is last in every case.
    EXPECT_EQ(result.failure, Failure::unreachable) << headers.back().name;
    EXPECT_EQ(result.status, 0) << headers.back().name;
    EXPECT_EQ(result.body, "") << headers.back().name;
  }
  // Checked once after the loop: no case reached the server.
  EXPECT_EQ(server_.request_count(), 0u);
}

TEST_F(HttpRequest, ReplyHeadersComeInOrderWithRepeatsAndAnyCaseLookUp) {
  Reply reply = Reply::text("ok", 201);
  reply.header("X-A", "1");
  reply.header("set-cookie", "a=1");
  reply.header("X-A", "  2  ");
  reply.header("X-Empty", "");
  reply.header("Set-Cookie", "b=2; Path=/");
  server_.route("/r", reply);
  const net::Result result = net::fetch({.url = server_.base_url() + "/r"});
  EXPECT_EQ(result.failure, Failure::none);
  EXPECT_EQ(result.status, 201);
  // Reply headers keep their order and repeats. The value padded with spaces comes back trimmed,
  // an empty value stays empty, and the server's own Content-Length is listed last.
  EXPECT_EQ(result.headers, (Headers{{"X-A", "1"},
                                     {"set-cookie", "a=1"},
                                     {"X-A", "2"},
                                     {"X-Empty", ""},
                                     {"Set-Cookie", "b=2; Path=/"},
                                     {"Content-Length", "2"}}));
  // header() matches names in any case and returns the first match, so "x-a" gives "1" and not
  // "2".
  EXPECT_EQ(result.header("x-a"), "1");
  EXPECT_EQ(result.header("CONTENT-LENGTH"), "2");
  EXPECT_EQ(result.header("X-Missing"), std::nullopt);
  EXPECT_EQ(result.location(), std::nullopt);
  // set_cookies() gathers every Set-Cookie line in either letter case and keeps only the
  // name=value part before the first semicolon.
  EXPECT_EQ(result.set_cookies(), (std::vector<string>{"a=1", "b=2"}));
}

TEST_F(HttpRequest, SetCookieLinesFoldIntoTheJarThatWasSent) {
  const string url = server_.base_url() + "/c";
  // Each case gives the Set-Cookie values the reply carries, the Cookie text sent, the pairs
  // set_cookies() should return and the jar cookies_after() should build.
  struct Case {
    std::vector<string> set_cookie;
    string sent;
    std::vector<string> set;
    string jar;
  } cases[] = {
      {{"sid=abc; Path=/; HttpOnly", "lang=zh; Expires=Wed, 21 Oct 2037 07:28:00 GMT"},
       "old=1",
       {"sid=abc", "lang=zh"},
       "sid=abc; lang=zh; old=1"},
      // A newer value replaces the one sent; "deleted" drops it.
      {{"sid=new"}, "keep=1; sid=old", {"sid=new"}, "sid=new; keep=1"},
      {{"sid=deleted; expires=Thu, 01 Jan 1970 00:00:01 GMT"},
       "sid=x; keep=1",
       {"sid=deleted"},
       "keep=1"},
      // A cookie without attributes is its whole value.
      {{"a=1; Path=/", "bare=1"}, "", {"a=1", "bare=1"}, "a=1; bare=1"},
      {{}, "a=1", {}, "a=1"},
  };
  // Worked example from the first case: the reply sets sid=abc and lang=zh and the request sent
  // old=1. The jar is the new pairs in reply order, then the sent pairs they did not replace:
  // "sid=abc; lang=zh; old=1". A value of "deleted" removes the name instead of setting it.
  for (const Case& c : cases) {
    Reply reply = Reply::text("ok");
    for (const string& v : c.set_cookie) reply.header("Set-Cookie", v);
    // Routing /c again replaces the previous case's reply.
    server_.route("/c", reply);
    server_.clear_requests();
    const net::Result result = net::fetch_text({.url = url, .cookies = c.sent});
    EXPECT_EQ(result.body, "ok");
    EXPECT_EQ(result.set_cookies(), c.set) << c.sent;
    EXPECT_EQ(result.cookies_after(c.sent), c.jar) << c.sent;
    ASSERT_EQ(server_.request_count(), 1u);
    EXPECT_EQ(server_.requests()[0].header("Cookie"), c.sent);
  }
}

TEST_F(HttpRequest, RedirectsAreFollowedOrKeptWithTheirLocation) {
  Reply moved = Reply::redirect("/b");
  moved.body = "moved";
  moved.header("Set-Cookie", "r=1; Path=/");
  server_.route("/a", moved);
  server_.route("/b", Reply::text("B"));

  // Redirects are followed by default, and the result describes the last reply alone.
  const net::Result followed = net::fetch_text({.url = server_.base_url() + "/a"});
  EXPECT_EQ(followed.failure, Failure::none);
  EXPECT_EQ(followed.status, 200);
  EXPECT_EQ(followed.body, "B");
  // Only the last reply's headers: the redirect's are gone.
  EXPECT_EQ(followed.headers, (Headers{{"Content-Length", "1"}}));
  EXPECT_EQ(followed.location(), std::nullopt);
  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].target(), "/b");
  EXPECT_EQ(requests[1].header("Cookie"), "");  // no cookie engine carries r=1 along

  server_.clear_requests();
  const net::Result kept =
      net::fetch_text({.url = server_.base_url() + "/a", .redirects = net::Redirects::keep});
  EXPECT_EQ(kept.failure, Failure::none);
  EXPECT_EQ(kept.status, 302);
  EXPECT_EQ(kept.body, "moved");
  EXPECT_EQ(kept.location(), "/b");
  // An empty sent jar leaves just the cookie the redirect set.
  EXPECT_EQ(kept.cookies_after(""), "r=1");
  EXPECT_EQ(server_.request_count(), 1u);
}

TEST_F(HttpRequest, RedirectFromHttpToHttpsIsFollowed) {
  RecordingServer secure(RecordingServer::Scheme::https);
  // Points TUNEWELL_CA_FILE at the test server's certificate for the lifetime of ca, so the TLS
  // hop is accepted.
  ScopedEnv ca("TUNEWELL_CA_FILE", secure.certificate_file());
  secure.route("/secure", Reply::text("S"));
  // An absolute Location on another scheme and port, with status 301.
  server_.route("/go", Reply::redirect(secure.base_url() + "/secure", 301));
  EXPECT_EQ(net::fetch_text({.url = server_.base_url() + "/go"}).body, "S");
  EXPECT_EQ(secure.request_count(), 1u);
}

TEST_F(HttpRequest, BodiesByMethod) {
  server_.route("/post", Reply::text("done"));
  // In these cases a POST carries Content-Length, 0 when there is no body, while a GET carries one
  // only when a body is given. Bodies go out byte for byte, an embedded NUL included, and no
  // Expect header is added.
  struct Case {
    net::Method method;
    std::optional<string> body;
    string verb;
    string body_sent;
    string content_length;  // "" when none was sent
  } cases[] = {
      {net::Method::post, "x\0y"s, "POST", "x\0y"s, "3"},
      {net::Method::post, "a=1&b=2", "POST", "a=1&b=2", "7"},
      {net::Method::post, "", "POST", "", "0"},
      {net::Method::post, std::nullopt, "POST", "", "0"},
      {net::Method::get, "q=1", "GET", "q=1", "3"},
      {net::Method::get, std::nullopt, "GET", "", ""},
  };
  for (const Case& c : cases) {
    server_.clear_requests();
    const net::Result result =
        net::fetch({.url = server_.base_url() + "/post", .method = c.method, .body = c.body});
    EXPECT_EQ(result.body, "done");
    ASSERT_EQ(server_.request_count(), 1u);
    RecordedRequest r = server_.requests()[0];
    // Label for failure output; value_or shows "(none)" for an absent body.
    const string what = c.verb + " " + c.body.value_or("(none)");
    EXPECT_EQ(r.method(), c.verb) << what;
    EXPECT_EQ(r.body, c.body_sent) << what;
    EXPECT_EQ(r.header("Content-Length"), c.content_length) << what;
    EXPECT_EQ(r.header("Expect"), "") << what;
  }
}

TEST_F(HttpRequest, BodyWithNulIsWholeFromFetchAndCutByFetchText) {
  server_.route("/nul", Reply::text("ab\0cd"s));
  EXPECT_EQ(net::fetch({.url = server_.base_url() + "/nul"}).body, "ab\0cd"s);
  // fetch_text treats the body as text ending at the first NUL, so "ab\0cd" becomes "ab", while
  // fetch keeps all five bytes.
  EXPECT_EQ(net::fetch_text({.url = server_.base_url() + "/nul"}).body, "ab");
}

TEST_F(HttpRequest, BodyWithoutLengthEndsWithTheConnection) {
  Reply reply = Reply::text(string(5000, 'x'));
  // Without Content-Length the client has to read until the server closes the connection.
  reply.content_length = false;
  server_.route("/stream", reply);
  const net::Result result = net::fetch_text({.url = server_.base_url() + "/stream"});
  EXPECT_EQ(result.failure, Failure::none);
  EXPECT_EQ(result.body, string(5000, 'x'));
}

TEST_F(HttpRequest, LargeBodyAndLargeHeaderBlockArriveWhole) {
  string big(3 * 1024 * 1024 + 17, '\0');
  // A position-dependent byte pattern that includes NUL bytes (i = 0 gives 0, i = 1 gives 31), so
  // a dropped or shifted chunk changes the bytes compared. The extra 17 keeps the size off a round
  // boundary.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 % 251);
  Reply reply = Reply::text(big);
  // A 7000-byte header value makes the head itself large, so the header block is also checked to
  // arrive whole.
  const string pad(7000, 'p');
  reply.header("X-Pad", pad);
  reply.header("Set-Cookie", "k=v; Path=/");
  server_.route("/big", reply);
  const net::Result result = net::fetch({.url = server_.base_url() + "/big"});
  EXPECT_EQ(result.failure, Failure::none);
  EXPECT_EQ(result.body, big);
  EXPECT_EQ(result.header("X-Pad"), pad);
  EXPECT_EQ(result.set_cookies(), std::vector<string>{"k=v"});
}

TEST_F(HttpRequest, EachWayOfGettingNoWholeReplyHasItsKind) {
  // Builds a ten-letter reply that misbehaves in the given way after at bytes of the body.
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
  server_.route("/head-only", fault(Reply::Fault::cut_body, 0));
  Reply drip = fault(Reply::Fault::drip, 0);
  drip.content_length = false;
  server_.route("/drip", drip);
  // Constructed before the cases so its queue is already full when its URL is fetched.
  UnansweredPort unanswered;
  struct Case {
    string url;
    Failure failure;
    string body;
    int status;  // 0: no reply began
  } cases[] = {
      {"http://127.0.0.1:" + std::to_string(refused_port()) + "/", Failure::unreachable, "", 0},
      {"http://127.0.0.1:" + std::to_string(unanswered.port()) + "/", Failure::timed_out, "", 0},
      {"http://127.0.0.1:0/", Failure::unreachable, "", 0},
      {"http:///nohost", Failure::unreachable, "", 0},
      {"", Failure::unreachable, "", 0},
      {server_.base_url() + "/never", Failure::timed_out, "", 0},
      {server_.base_url() + "/silent", Failure::unreachable, "", 0},
      // The head came, then the connection closed before a body byte: as
      // good as no reply.
      {server_.base_url() + "/head-only", Failure::unreachable, "", 200},
      // Stalled half-way: a time-out is a failure, the part read is dropped.
      {server_.base_url() + "/stall", Failure::timed_out, "", 200},
      // Cut half-way: what arrived is kept.
      {server_.base_url() + "/cut", Failure::cut, "abcd", 200},
      // A reply that never ends is cut at the overall limit.
      {server_.base_url() + "/drip", Failure::timed_out, "", 200},
  };
  // No connection or an unusable URL is unreachable, and no answer in time is timed_out. A body
  // that stops flowing is timed_out with its partial part dropped, while a body the peer cuts off
  // is cut with its partial part kept. Status is the reply's once its head came.
  for (const Case& c : cases) {
    const auto started = std::chrono::steady_clock::now();
    const net::Result result = net::fetch({.url = c.url});
    EXPECT_EQ(result.failure, c.failure) << c.url;
    EXPECT_FALSE(result.ok()) << c.url;
    EXPECT_EQ(result.body, c.body) << c.url;
    EXPECT_EQ(result.status, c.status) << c.url;
    if (c.status == 0) {
      EXPECT_TRUE(result.headers.empty()) << c.url;
    }
    // A hang guard, well above the time-outs set for the test.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << c.url;
  }
}

// A reply past its kind's limit ends there, told as too large, with the part
// up to the limit kept; one without end (or a huge one with its length said)
// never fills the memory. Pictures past theirs read as no picture.
TEST_F(HttpRequest, RepliesPastTheirLimitEndThereAndSaySo) {
  // An endless reply with no length, so only the body limit can stop it.
  Reply endless = Reply::text("[");
  endless.fault = Reply::Fault::endless;
  endless.content_length = false;
  server_.route("/endless", endless);
  // A 300 KiB body with its length given, read below under smaller limits and under a limit equal
  // to its size.
  server_.route("/sized", Reply::text(string(300 * 1024, 'y')));
  struct Case {
    string path;
    size_t limit;
    Failure failure;
    size_t body;
  } cases[] = {
      {"/endless", 1 << 20, Failure::too_large, 1 << 20},
      {"/endless", net::kLinkReplyLimit, Failure::too_large, net::kLinkReplyLimit},
      {"/sized", 100 * 1024, Failure::too_large, 100 * 1024},
      {"/sized", 300 * 1024, Failure::none, 300 * 1024},
  };
  // Reaching the limit exactly is not too large: the 300 KiB body under a 300 KiB limit ends with
  // no failure.
  for (const Case& c : cases) {
    const net::Result result =
        net::fetch({.url = server_.base_url() + c.path, .body_limit = c.limit});
    EXPECT_EQ(result.failure, c.failure) << c.path << " " << c.limit;
    EXPECT_EQ(result.body.size(), c.body) << c.path << " " << c.limit;
  }
  // Once its limit is passed, read_url_bytes returns nothing at all rather than the part read.
  // With no limit given, the 300 KiB reply comes back whole.
  EXPECT_EQ(net::read_url_bytes(server_.base_url() + "/endless", 1 << 20), "");
  EXPECT_EQ(net::read_url_bytes(server_.base_url() + "/sized", 100 * 1024), "");
  EXPECT_EQ(net::read_url_bytes(server_.base_url() + "/sized").size(), 300u * 1024);
}

TEST_F(HttpRequest, ARequestsOwnTimeOutsOverrideTheProcesssOnes) {
  Reply slow = Reply::text("late");
  slow.delay = 1500ms;  // over the fixture's idle limit of 700 ms
  server_.route("/slow", slow);
  const string url = server_.base_url() + "/slow";
  // The fixture's 700 ms idle limit ends this request.
  EXPECT_EQ(net::fetch_text({.url = url}).failure, Failure::timed_out);
  // The request's own TimeOuts replace the process ones for this call only, which lets the 1500 ms
  // delay pass.
  const net::Result patient =
      net::fetch_text({.url = url, .time_outs = net::TimeOuts{1500ms, 10s, 20s}});
  EXPECT_EQ(patient.failure, Failure::none);
  EXPECT_EQ(patient.body, "late");
}

TEST_F(HttpRequest, TheCancelFlagOfTheThreadEndsItsRequestAtOnce) {
  net::set_time_outs({10s, 10s, 20s});  // only the flag may end it
  Reply held = Reply::text("late");
  held.gate = "held";
  server_.close_gate("held");
  server_.route("/held", held);
  std::atomic<bool> cancel{false};
  net::Result result;
  std::thread worker([&] {
    // Ties &cancel to this worker thread while scope lives, so the fetch running on it watches the
    // flag.
    const platform::CancelScope scope(&cancel);
    result = net::fetch_text({.url = server_.base_url() + "/held"});
  });
  // Waits until the request is held at the gate, so the flag is raised while the fetch waits on
  // the reply and not before the fetch starts.
  const bool waiting = net_tests::wait_for([&] { return server_.waiting_at("held") == 1; });
  const auto cancelled_at = std::chrono::steady_clock::now();
  cancel = true;
  worker.join();
  ASSERT_TRUE(waiting);
  // Well under the 10 s limits, showing that the flag ended the call and a time-out did not.
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled_at, 5s);
  EXPECT_EQ(result.failure, Failure::cancelled);
  EXPECT_EQ(result.body, "");
  // Opening the gate releases the held reply on the server side.
  server_.open_gate("held");
}

TEST_F(HttpRequest, EnvironmentProxiesAreIgnored) {
  RecordingServer proxy;
  proxy.set_handler([](const RecordedRequest&) { return Reply::text("via proxy"); });
  server_.route("/direct", Reply::text("direct"));
  string proxy_url = proxy.base_url();
  ScopedEnv http_proxy("http_proxy", proxy_url);
  ScopedEnv https_proxy("https_proxy", proxy_url);
  ScopedEnv all_proxy("ALL_PROXY", proxy_url);
  // no_proxy is unset so that no exclusion rule could explain a direct connection.
  ScopedEnv no_proxy("no_proxy", std::nullopt);

  EXPECT_EQ(net::fetch_text({.url = server_.base_url() + "/direct"}).body, "direct");
  EXPECT_EQ(net::read_url_bytes(server_.base_url() + "/direct"), "direct");
  // The proxy server saw nothing: both calls went straight to the target.
  EXPECT_EQ(proxy.request_count(), 0u);
}

class HttpsRequest : public HttpRequest {
 protected:
  // A TLS server next to the plain one from the base fixture, whose time-outs also apply here.
  RecordingServer secure_{RecordingServer::Scheme::https};
};

TEST_F(HttpsRequest, MixedCaseHostAndExplicitPortReachThePathOverTls) {
  ScopedEnv ca("TUNEWELL_CA_FILE", secure_.certificate_file());
  secure_.route("/Some/Path", Reply::text("tls"));
  string port = std::to_string(secure_.port());
  // The host's letters are lowered in the Host header, the explicit port is kept, and the path and
  // query go through in their original case.
  EXPECT_EQ(net::fetch_text({.url = "https://LocalHost:" + port + "/Some/Path?A=1&b=Two"}).body,
            "tls");
  ASSERT_EQ(secure_.request_count(), 1u);
  RecordedRequest r = secure_.requests()[0];
  EXPECT_EQ(r.request_line, "GET /Some/Path?A=1&b=Two HTTP/1.1");
  EXPECT_EQ(r.header("Host"), "localhost:" + port);

  // The scheme text alone chooses TLS: any case of "https", never the port.
  EXPECT_EQ(net::fetch_text({.url = "HTTPS://127.0.0.1:" + port + "/Some/Path"}).body, "tls");
  // Plain HTTP to the TLS port fails with no body, and the server's count stays at the two TLS
  // requests.
  const net::Result plain = net::fetch_text({.url = "http://127.0.0.1:" + port + "/Some/Path"});
  EXPECT_FALSE(plain.ok());
  EXPECT_EQ(plain.body, "");
  EXPECT_EQ(secure_.request_count(), 2u);
}

TEST_F(HttpsRequest, UntrustedCertificateGivesNoReplyAndSaysWhy) {
  // With no extra certificate file the server's certificate is not trusted, so the request stops
  // at the handshake and the server records nothing.
  ScopedEnv ca("TUNEWELL_CA_FILE", std::nullopt);
  secure_.route("/x", Reply::text("secret"));
  const net::Result result = net::fetch({.url = secure_.base_url() + "/x"});
  EXPECT_EQ(result.failure, Failure::untrusted);
  EXPECT_EQ(result.body, "");
  EXPECT_EQ(secure_.request_count(), 0u);
}

}  // namespace
