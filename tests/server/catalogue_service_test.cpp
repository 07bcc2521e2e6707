// The service under hostile or careless clients: slow, idle and non-reading
// connections, pipelined requests, broken requests, too many connections from
// one address, and access control (address ranges, the secret path prefix).
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "catalogue_harness.h"
#include "support/temp_dir.h"

namespace catalogue_test {
namespace {

// "127.0.<group>.<n>": each misbehaving client its own loopback address, as
// clients spread over a LAN would be.
std::string loopback(int group, int n) {
  return "127.0." + std::to_string(group) + "." + std::to_string(n);
}

// Each test gets a temporary directory with one tagged MP3 in its music folder, and start launches
// a service on it with any extra command-line arguments.
class CatalogueService : public testing::Test {
 protected:
  // The song is made before any service starts, so every service's catalogue holds "Song -
  // Singer.mp3". The pipelined and secret-prefix tests count on that one track.
  void SetUp() override { make_mp3(music_ / "Song - Singer.mp3", {"Song", "Singer", "", 1.0, 0}); }
  std::unique_ptr<Catalogue> start(std::vector<std::string> args = {}) {
    auto catalogue = std::make_unique<Catalogue>(music_, dir_.path() / "work", std::move(args));
    // This is EXPECT and not ASSERT because gtest allows ASSERT only in functions returning void.
    // A failed start is reported and the caller still gets the object.
    EXPECT_TRUE(catalogue->running());
    return catalogue;
  }
  // An ordinary request from 127.0.0.1; its status, or 0 when it got no answer.
  static int status_of(const Catalogue& catalogue, const std::string& target) {
    auto client = catalogue.client();
    // Five seconds bounds each call, so a service that never answers yields 0 and a failed check
    // instead of a hung test.
    client->set_read_timeout(5);
    const auto res = client->Get(target);
    return res ? res->status : 0;
  }

  testing_support::TempDir dir_;
  fs::path music_ = dir_.path() / "music";
};

TEST_F(CatalogueService, SlowIdleAndNonReadingClientsDoNotHoldUpOthers) {
  // A file far larger than the socket buffers, so its readers that never read
  // stay stuck in the middle of the reply.
  {
    std::ofstream big(music_ / "big.mp3", std::ios::binary);
    // Seeking to 40 << 20 = 41,943,040 and writing one byte leaves a file of 40 MiB plus one byte
    // without writing all of it.
    big.seekp(40 << 20);
    big.put(0);
  }
  auto catalogue = start();
  std::vector<std::unique_ptr<RawClient>> trickling, silent, stuck;
  // This opens 200 connections, each from its own address, so no per-address limit turns them
  // away. The trickling ones will send a request a byte at a time; the silent ones send nothing.
  for (int i = 1; i <= 100; ++i) {
    trickling.push_back(std::make_unique<RawClient>(catalogue->port(), loopback(1, i)));
    ASSERT_TRUE(trickling.back()->connected());
    silent.push_back(std::make_unique<RawClient>(catalogue->port(), loopback(2, i)));
    ASSERT_TRUE(silent.back()->connected());
  }
  // Eight clients request the large file and never read, so the service's writes to them fill the
  // socket buffers and stay pending.
  for (int i = 1; i <= 8; ++i) {
    stuck.push_back(std::make_unique<RawClient>(catalogue->port(), loopback(3, i)));
    ASSERT_TRUE(stuck.back()->send("GET /music/big.mp3 HTTP/1.1\r\nHost: localhost\r\n\r\n"));
  }
  std::atomic<bool> done{false};
  // The thread runs while the checks below go on, feeding every trickling client one byte every
  // 200 ms until done is set.
  std::thread trickle([&] {
    const std::string head = "GET / HTTP/1.1\r\nHost: localhost\r\nX-Slow: ";
    for (size_t at = 0; !done; ++at) {
      // Once the request line and headers run out, every further byte is 'z'. The X-Slow value
      // keeps growing, and the header block never reaches its blank line.
      for (auto& c : trickling) c->send(std::string(1, at < head.size() ? head[at] : 'z'));
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  // Twenty ordinary searches must each get 200 within their five-second timeout while every
  // misbehaving connection is still open.
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(status_of(*catalogue, "/api/music/list?key=song&pageNo=1&pageSize=5"), 200) << i;
  }
  // done must be set before join; otherwise the thread would never leave its loop.
  done = true;
  trickle.join();
}

TEST_F(CatalogueService, ATricklingClientLosesItsConnectionAtTheHeaderDeadline) {
  auto catalogue = start({"--header-timeout", "1"});
  struct Case {
    std::string name;
    std::string bytes;  // sent one byte every 100 ms, the headers never complete
  };
  // The trickle case takes several seconds at 100 ms a byte, far past the 1 s deadline. The silent
  // case sends nothing and only waits in the read below.
  const std::vector<Case> cases = {
      {"trickle", "GET / HTTP/1.1\r\nHost: localhost\r\nX-A: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
      {"silent", ""},
  };
  for (const auto& c : cases) {
    RawClient client(catalogue->port());
    ASSERT_TRUE(client.connected());
    bool cut = false;
    for (const char byte : c.bytes) {
      // A failed send means the service has already closed, so the remaining bytes are skipped.
      if (!client.send(std::string(1, byte))) {
        cut = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::string reply;
    // The read is written first so it runs even when a send already failed. The connection must
    // end within 5 s without a single byte: a client cut at the deadline gets no error reply.
    cut = client.read_until_closed(reply, 5000) || cut;
    EXPECT_TRUE(cut) << c.name << ": still open";
    EXPECT_EQ(reply, "") << c.name;
  }
  // A keep-alive connection gets the same time again after each reply.
  RawClient keep(catalogue->port());
  // After one full reply the connection sits idle. With the 1 s deadline starting again after the
  // reply, it must be closed well inside the 5 s wait.
  ASSERT_TRUE(keep.send("GET / HTTP/1.1\r\nHost: localhost\r\n\r\n"));
  std::string reply;
  ASSERT_TRUE(keep.read_replies(reply, 1, 5000));
  EXPECT_TRUE(keep.read_until_closed(reply, 5000)) << "an idle connection is closed";
}

TEST_F(CatalogueService, PipelinedRequestsAreAnsweredInOrder) {
  auto catalogue = start();
  RawClient client(catalogue->port());
  // All three requests go out in one send, so the service finds them in one buffer and must answer
  // each in turn.
  ASSERT_TRUE(
      client.send("GET / HTTP/1.1\r\nHost: localhost\r\n\r\n"
                  "GET /api/music/link?rid=1 HTTP/1.1\r\nHost: localhost\r\n\r\n"
                  "GET /cover/1 HTTP/1.1\r\nHost: localhost\r\n\r\n"));
  std::string replies;
  ASSERT_TRUE(client.read_replies(replies, 3, 10000)) << replies;
  // The home page names the track count, rid 1 draws the link API's JSON 404, and the cover a
  // plain 404. Offsets that rise in that order prove the replies came in order.
  const auto first = replies.find("tunewell-catalogue: 1 tracks");
  const auto second = replies.find("{\"code\":404,\"msg\":\"not found\"}");
  const auto third = replies.find("HTTP/1.1 404");
  ASSERT_NE(first, std::string::npos) << replies;
  ASSERT_NE(second, std::string::npos) << replies;
  ASSERT_NE(third, std::string::npos) << replies;
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
}

TEST_F(CatalogueService, BrokenRequestsGetAnErrorAndTheConnectionEnds) {
  auto catalogue = start();
  struct Case {
    std::string bytes;
    std::string status;
  };
  // The cases are a 70,000-character target (414), a 100,000-byte header (any 4xx, so only
  // "HTTP/1.1 4" is checked), a header line without a colon (400), and an unknown path (404).
  const std::vector<Case> cases = {
      {"GET /" + std::string(70000, 'a') +
           " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n",
       "HTTP/1.1 414"},
      {"GET / HTTP/1.1\r\nHost: localhost\r\nX: " + std::string(100000, 'x') + "\r\n\r\n",
       "HTTP/1.1 4"},
      {"GET / HTTP/1.1\r\nHost: localhost\r\nbroken header line\r\nConnection: close\r\n\r\n",
       "HTTP/1.1 400"},
      {"GET /missing HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n", "HTTP/1.1 404"},
  };
  for (const auto& c : cases) {
    bool closed = false;
    const std::string reply = raw_exchange(catalogue->port(), c.bytes, 5000, &closed);
    // rfind(status, 0) == 0 checks that the reply starts with the expected status prefix.
    EXPECT_EQ(reply.rfind(c.status, 0), 0u) << c.bytes.substr(0, 40) << ": " << reply.substr(0, 80);
    // The oversized-header case sends no "Connection: close", so there the close must come from
    // the service alone.
    EXPECT_TRUE(closed) << c.bytes.substr(0, 40);
  }
}

TEST_F(CatalogueService, OneAddressGetsOnlyItsShareOfConnections) {
  auto catalogue = start({"--per-address", "3"});
  std::vector<std::unique_ptr<RawClient>> held;
  for (int i = 0; i < 3; ++i) {
    held.push_back(std::make_unique<RawClient>(catalogue->port(), loopback(4, 1)));
    std::string reply;
    ASSERT_TRUE(held.back()->send("GET / HTTP/1.1\r\nHost: localhost\r\n\r\n"));
    ASSERT_TRUE(held.back()->read_replies(reply, 1, 5000)) << "connection " << i;
  }
  // A fourth connection from the same address must be closed without any reply. Its send is not
  // checked, because the service may close before the request arrives.
  RawClient extra(catalogue->port(), loopback(4, 1));
  extra.send("GET / HTTP/1.1\r\nHost: localhost\r\n\r\n");
  std::string reply;
  EXPECT_TRUE(extra.read_until_closed(reply, 5000));
  EXPECT_EQ(reply, "");
  EXPECT_EQ(status_of(*catalogue, "/"), 200) << "other addresses are still served";
}

// Sockets on the service's port whose peer has closed and the service not yet.
size_t closing_sockets(int port) {
  size_t count = 0;
  // Both the IPv4 and IPv6 tables are read. A table that cannot be opened yields no lines and adds
  // nothing.
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    // The first line of each table is its column heading.
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      // The fields are the slot, the local and remote address:port, and the state, all in hex. For
      // example, a local field ending in ":2238" is port 8760.
      fields >> slot >> local >> remote >> state;
      const auto colon = local.rfind(':');
      if (colon != std::string::npos && std::stoi(local.substr(colon + 1), nullptr, 16) == port &&
          state == "08") {
        ++count;
      }
    }
  }
  return count;
}

TEST_F(CatalogueService, AClosedPeerFreesItsSlotAtOnce) {
  // A deadline far off, so only noticing the close can free the slots in time.
  auto catalogue = start({"--header-timeout", "60"});
  // A hundred clients alternately send a cut-off header block and a whole request with no Host
  // line. Each RawClient is destroyed at the end of its pass.
  for (int i = 0; i < 100; ++i) {
    RawClient client(catalogue->port());
    ASSERT_TRUE(client.send(i % 2 ? "GET / HTTP/1.1\r\nHost: loc" : "GET / HTTP/1.1\r\n\r\n"));
  }
  const auto closed = std::chrono::steady_clock::now();
  // The count is polled every 20 ms and taken again for the failure message, so a failure shows
  // how many connections remain.
  while (closing_sockets(catalogue->port()) > 0) {
    ASSERT_LT(std::chrono::steady_clock::now() - closed, std::chrono::seconds(3))
        << closing_sockets(catalogue->port()) << " connections still held";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TEST_F(CatalogueService, AtItsLimitAnAddressMakesRoomForAWholeRequest) {
  auto catalogue = start({"--per-address", "64"});
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 64; ++i) {
    slow.push_back(std::make_unique<RawClient>(catalogue->port()));
    ASSERT_TRUE(slow.back()->send("GET / HTTP/1.1\r\nHost: loc"));
  }
  // The slow ones are all in before the whole request comes.
  std::string reply;
  // No close within 200 ms shows the newest slow client is still held, so all 64 are in place.
  ASSERT_FALSE(slow.back()->read_until_closed(reply, 200));
  // Each answered client stays connected, so each round needs room again.
  std::vector<std::unique_ptr<RawClient>> served;
  // Each answered client stays connected and so counts against the limit. Every one of the three
  // rounds therefore needs another slot.
  for (int round = 0; round < 3; ++round) {
    const auto start = std::chrono::steady_clock::now();
    served.push_back(std::make_unique<RawClient>(catalogue->port()));
    ASSERT_TRUE(served.back()->send("GET / HTTP/1.1\r\nHost: localhost\r\n\r\n"));
    reply.clear();
    // The reply must come within 1 s, so the service cannot wait for any slow client's deadline
    // before making room.
    EXPECT_TRUE(served.back()->read_replies(reply, 1, 1000)) << round << ": " << reply;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // The oldest of the slow ones made room.
    std::string ignored;
    // Rounds 0, 1 and 2 must evict slow[0], slow[1] and slow[2] in turn, always the oldest one
    // still open.
    EXPECT_TRUE(slow[static_cast<size_t>(round)]->read_until_closed(ignored, 1000)) << round;
  }
  std::string ignored;
  // Only three were evicted, so slow[63] must still be open after 100 ms.
  EXPECT_FALSE(slow.back()->read_until_closed(ignored, 100)) << "the newest stay";
}

TEST_F(CatalogueService, OnlyAllowedAddressesAreServed) {
  struct Case {
    std::vector<std::string> args;
    std::string source;
    bool served;
  };
  const std::vector<Case> cases = {
      {{}, "127.0.0.1", true},
      {{"--allow", "127.0.0.2"}, "127.0.0.1", false},
      {{"--allow", "127.0.0.2"}, "127.0.0.2", true},
      {{"--allow", "10.0.0.0/8", "--allow", "127.0.5.0/24"}, "127.0.5.9", true},
      {{"--allow", "10.0.0.0/8"}, "127.0.0.1", false},
  };
  for (const auto& c : cases) {
    // A fresh service starts for each case, so one case's arguments never carry into the next.
    auto catalogue = start(c.args);
    RawClient client(catalogue->port(), c.source);
    client.send("GET / HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
    std::string reply;
    client.read_until_closed(reply, 5000);
    // A client counts as served only if the reply starts with a 200 status line. A close with no
    // reply counts as refused.
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0) == 0, c.served) << c.source << ": " << reply;
  }
}

TEST_F(CatalogueService, ASecretPrefixGuardsEveryRouteAndIsInEveryLink) {
  auto catalogue = start({"--secret", "k3y-9"});
  const std::string search = "/api/music/list?key=song&pageNo=1&pageSize=5";
  struct Case {
    std::string target;
    int status;
  };
  // The prefix must be the whole first path segment: "/k3y-9x/" fails on length, "/K3Y-9/" on case
  // and "/x/k3y-9/" on position. Any route without it, including the file itself, draws 404.
  const std::vector<Case> cases = {
      {"/", 404},
      {search, 404},
      {"/k3y-9", 200},
      {"/k3y-9/", 200},
      {"/k3y-9x/", 404},
      {"/k3y-9" + search, 200},
      {"/K3Y-9/", 404},
      {"/x/k3y-9/", 404},
      {"/k3y-9/music/Song%20-%20Singer.mp3", 200},
      {"/music/Song%20-%20Singer.mp3", 404},
  };
  for (const auto& c : cases) EXPECT_EQ(status_of(*catalogue, c.target), c.status) << c.target;

  auto client = catalogue->client();
  const std::string base = catalogue->base() + "/k3y-9";
  // The search lists the one track, and its cover link must start with the base, the secret and
  // "/cover/".
  const auto list = get_json(*client, "/k3y-9" + search, {}, true)["data"]["list"];
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].value("pic", "").rfind(base + "/cover/", 0), 0u) << list[0];
  const auto rid = std::to_string(list[0]["rid"].get<std::uint32_t>());
  const std::string link = get_json(*client, "/k3y-9/api/music/link?rid=" + rid).value("data", "");
  ASSERT_EQ(link.rfind(base + "/music/", 0), 0u) << link;
  // Cutting the base off the absolute link leaves a path that still holds the prefix. Fetching it
  // must return the file byte for byte.
  const auto file = client->Get(link.substr(catalogue->base().size()));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->body, testing_support::read_file(music_ / "Song - Singer.mp3"));
  const auto cover = client->Get(list[0].value("pic", "").substr(catalogue->base().size()));
  ASSERT_TRUE(cover);
  EXPECT_EQ(cover->status, 200);
}

TEST_F(CatalogueService, RequestsWithABodyAreRefusedAtOnceAndLoggedAsAnswered) {
  auto catalogue = start();
  struct Case {
    std::string request;  // "{T}" stands for a target unique to the case
    std::string status;
    bool closed;  // the body is never read, so the connection ends
  };
  const std::vector<Case> cases = {
      {"POST {T} HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5\r\n\r\nhello", "405", true},
      {"PUT {T} HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5\r\n\r\nhello", "405", true},
      {"POST {T} HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0"
       "\r\n\r\n",
       "405", true},
      // Refused before the body is asked for: no "100 Continue" first.
      {"POST {T} HTTP/1.1\r\nHost: localhost\r\nContent-Length: 100000\r\n"
       "Expect: 100-continue\r\n\r\n",
       "405", true},
      {"GET {T} HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5\r\n\r\nhello", "413", true},
      {"HEAD {T} HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", "413",
       true},
      // No body at all is served as before.
      {"GET {T} HTTP/1.1\r\nHost: localhost\r\nContent-Length: 0\r\n\r\n", "200", false},
      {"DELETE {T} HTTP/1.1\r\nHost: localhost\r\n\r\n", "405", false},
  };
  // Each case gets the target "/?case-<i>" so its log line is unique. For example, case 4 sends
  // "GET /?case-4" and expects " GET /?case-4 413 ".
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string target = "/?case-" + std::to_string(i);
    std::string request = cases[i].request;
    request.replace(request.find("{T}"), 3, target);
    RawClient client(catalogue->port());
    ASSERT_TRUE(client.send(request));
    std::string reply;
    // Body-free cases must instead get exactly one reply and then stay open for 300 ms.
    if (cases[i].closed) {
      EXPECT_TRUE(client.read_until_closed(reply, 5000)) << request;
    } else {
      EXPECT_TRUE(client.read_replies(reply, 1, 5000)) << request << ": " << reply;
      EXPECT_FALSE(client.read_until_closed(reply, 300)) << request;
    }
    // The trailing space keeps a status such as "405" from matching a longer number.
    EXPECT_EQ(reply.rfind("HTTP/1.1 " + cases[i].status + " ", 0), 0u) << request << ": " << reply;
    if (cases[i].status == "405") {
      EXPECT_NE(reply.find("\r\nAllow: GET, HEAD\r\n"), std::string::npos);
    }
    // The log has the answer that went out: same status, one line.
    const std::string method = request.substr(0, request.find(' '));
    const std::string line = " " + method + " " + target + " " + cases[i].status + " ";
    ASSERT_TRUE(catalogue->wait_for_log(line)) << line << " in\n" << catalogue->log();
    const std::string log = catalogue->log();
    // find equals rfind only when the line appears once, so the answer was logged a single time.
    EXPECT_EQ(log.find(line), log.rfind(line)) << log;
  }
}

TEST_F(CatalogueService, ALoopbackServiceWithoutASecretAnswersOnlyLoopbackNames) {
  struct Case {
    std::vector<std::string> args;
    std::string host;  // the Host line, or none when empty
    std::string status;
  };
  // Admitted: localhost in any case, 127.x addresses and [::1], with or without a numeric port,
  // and no Host at all under HTTP/1.0. Refused: other names, names that only begin with a loopback
  // one, a non-numeric port, an empty value and a second Host line. --base-url admits its own
  // host, and --secret lifts the check.
  const std::vector<Case> cases = {
      {{}, "Host: localhost", "200"},
      {{}, "Host: LocalHost:8760", "200"},
      {{}, "Host: 127.0.0.1", "200"},
      {{}, "Host: 127.0.0.1:8760", "200"},
      {{}, "Host: 127.3.2.1:80", "200"},
      {{}, "Host: [::1]", "200"},
      {{}, "Host: [::1]:8760", "200"},
      {{}, "", "200"},  // HTTP/1.0 without a Host: no browser sends that
      {{}, "Host: rebound.example", "403"},
      {{}, "Host: rebound.example:8760", "403"},
      {{}, "Host: localhost.rebound.example", "403"},
      {{}, "Host: 127.0.0.1.rebound.example", "403"},
      {{}, "Host: localhost:http", "403"},
      {{}, "Host: 192.168.1.2", "403"},
      {{}, "Host: ", "403"},
      {{}, "Host: localhost\r\nHost: rebound.example", "403"},
      {{"--base-url", "http://music.lan:8760"}, "Host: music.lan:8760", "200"},
      {{"--base-url", "http://music.lan:8760"}, "Host: other.lan:8760", "403"},
      {{"--secret", "w0rd"}, "Host: rebound.example", "200"},
  };
  for (const auto& c : cases) {
    auto catalogue = start(c.args);
    // Only the last case has a secret, and its routes need the "/w0rd" prefix.
    const bool secret = c.args.size() == 2 && c.args[0] == "--secret";
    // An empty host means an HTTP/1.0 request with no Host line at all.
    const std::string version = c.host.empty() ? "HTTP/1.0" : "HTTP/1.1";
    const std::string link = (secret ? "/w0rd" : "") + std::string("/api/music/link?rid=1");
    const std::string reply = raw_exchange(
        catalogue->port(), "GET " + link + " " + version + "\r\n" + c.host +
                               (c.host.empty() ? "" : "\r\n") + "Connection: close\r\n\r\n");
    EXPECT_EQ(reply.rfind(version.substr(0, 5), 0), 0u) << c.host << ": " << reply;
    // The status starts at offset 9, after "HTTP/1.x ". For example, substr(9, 3) of "HTTP/1.1 403
    // Forbidden" is "403".
    EXPECT_EQ(reply.substr(9, 3), c.status) << c.host << ": " << reply;
  }
}

}  // namespace
}  // namespace catalogue_test
