/*
 * Drives download_to_file against a server that sends raw replies. A complete reply must land byte
 * for byte, fetched by a plain HTTP/1.0 GET with Accept and no Cookie or Referer, with progress
 * counts that only rise. A cut, error, empty or absent reply must return false and leave any
 * earlier file untouched with nothing beside it. content_length_of header parsing and
 * write_file_atomically's whole-or-nothing replacement are checked on their own. SetUp sets both
 * network time-outs to 3000 ms before each fixture test.
 */
#include "catalogue/file_download.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "net/http_request.h"
#include "platform/codepage.h"
#include "raw_reply_server.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using catalogue::download_to_file;
using catalogue_test::RawReplyServer;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// Byte i is (i*7 + i/256) & 0xFF, so the first 256 bytes take every value including NUL, and the
// pattern shifts after each 256 bytes; i=256 gives (1792+1)&0xFF = 1.
std::string body_of(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>((i * 7 + i / 256) & 0xFF);
  return s;
}

// Direct entries only. The result is compared only when at most one name is expected, so directory
// order does not matter.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  return names;
}

class FileDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    net::set_time_outs({std::chrono::milliseconds(3000), std::chrono::milliseconds(3000)});
  }
  TempDir dir;
  std::string target() const { return (dir.path() / "X - Y.mp3").string(); }
};

TEST_F(FileDownload, CompleteReplyLandsWithTheExactBytesAndTheRequestIsAPlainGet) {
  const std::string body = body_of(300000);  // several chunks, NUL bytes included
  RawReplyServer server({RawReplyServer::reply(
      "200 OK", "Content-Length: " + std::to_string(body.size()) + "\r\n", body)});
  std::vector<std::pair<long long, long long>> seen;
  // The query string must reach the request line unchanged.
  ASSERT_TRUE(download_to_file(server.base() + "/files/a.mp3?x=1", target(),
                               [&](long long r, long long t) { seen.emplace_back(r, t); }));
  EXPECT_EQ(read_file(target()), body);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"X - Y.mp3"});
  ASSERT_EQ(server.requests().size(), 1u);
  const std::string request = server.requests()[0];
  EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET /files/a.mp3?x=1 HTTP/1.0");
  EXPECT_NE(request.find("\r\nAccept: */*\r\n"), std::string::npos);
  EXPECT_EQ(request.find("Cookie"), std::string::npos);
  EXPECT_EQ(request.find("Referer"), std::string::npos);
  // The final callback reports the full size as both received and total.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), std::make_pair(static_cast<long long>(body.size()),
                                        static_cast<long long>(body.size())));
  // The received count never goes down between callbacks.
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1].first, seen[i].first);
}

// With no Content-Length, the body is read until the server closes.
TEST_F(FileDownload, ReplyWithoutLengthIsTakenWhole) {
  RawReplyServer server({RawReplyServer::reply("200 OK", "", "ID3-no-length")});
  ASSERT_TRUE(download_to_file(server.base() + "/a.mp3", target()));
  EXPECT_EQ(read_file(target()), "ID3-no-length");
}

TEST_F(FileDownload, FailuresLeaveAnEarlierGoodFileAsItWas) {
  struct Case {
    const char* what;
    std::string reply;
  };
  // Only 500 of the 1000 bytes that Content-Length promises.
  const std::string half = body_of(1000).substr(0, 500);
  const Case cases[] = {
      {"cut half-way", RawReplyServer::reply("200 OK", "Content-Length: 1000\r\n", half)},
      {"not found", RawReplyServer::reply("404 Not Found", "Content-Length: 9\r\n", "not found")},
      {"server error", RawReplyServer::reply("500 Oops", "", "oops")},
      {"empty body", RawReplyServer::reply("200 OK", "Content-Length: 0\r\n", "")},
      {"empty body without length", RawReplyServer::reply("200 OK", "", "")},
      {"no reply at all", ""},
  };
  for (const auto& c : cases) {
    write_file(target(), "good old track");
    RawReplyServer server({c.reply});
    EXPECT_FALSE(download_to_file(server.base() + "/a.mp3", target())) << c.what;
    EXPECT_EQ(read_file(target()), "good old track") << c.what;
    // No temporary file may be left beside the good one.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"X - Y.mp3"}) << c.what;
  }
}

TEST_F(FileDownload, NothingToReachWritesNothing) {
  // The port comes from a server destroyed at the end of the block, so nothing listens on it
  // afterwards.
  int dead_port;
  {
    RawReplyServer gone({""});
    dead_port = gone.port();
  }
  EXPECT_FALSE(
      download_to_file("http://127.0.0.1:" + std::to_string(dead_port) + "/a.mp3", target()));
  EXPECT_FALSE(download_to_file("", target()));
  RawReplyServer server({RawReplyServer::reply("200 OK", "", "data")});
  // A target in a missing folder fails even with a good reply, and no folder is created.
  EXPECT_FALSE(download_to_file(server.base() + "/a.mp3", (dir.path() / "missing/x.mp3").string()));
  EXPECT_TRUE(names_in(dir.path()).empty());
}

TEST_F(FileDownload, GbkNamesAreWrittenAsUtf8OnDisk) {
  RawReplyServer server({RawReplyServer::reply("200 OK", "Content-Length: 4\r\n", "abcd")});
  const std::string name_utf8 = "夜空信号 - 林小北.mp3";
  // The target is given as GBK bytes, and the file must appear under its UTF-8 name.
  const std::string target_gbk = platform::utf8_to_gbk_bytes((dir.path() / name_utf8).string());
  ASSERT_TRUE(download_to_file(server.base() + "/a.mp3", target_gbk));
  EXPECT_EQ(read_file(dir.path() / name_utf8), "abcd");
}

TEST(ContentLength, ReadFromTheReplyHeaders) {
  struct Case {
    std::string headers;
    long long length;
  };
  // The header name is matched case-insensitively, with or without a space after the colon. A
  // longer name, a non-number, an empty value, no header or no text at all all give -1.
  const Case cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 1234\r\n\r\n", 1234},
      {"HTTP/1.1 200 OK\r\ncontent-length:7\r\n\r\n", 7},
      {"HTTP/1.1 200 OK\r\nX-Content-Length: 5\r\n\r\n", -1},
      {"HTTP/1.1 200 OK\r\nContent-Length: abc\r\n\r\n", -1},
      {"HTTP/1.1 200 OK\r\nContent-Length: \r\n\r\n", -1},
      {"HTTP/1.1 200 OK\r\n\r\n", -1},
      {"", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(catalogue::content_length_of(c.headers), c.length) << c.headers;
}

TEST(WriteFileAtomically, ReplacesTheWholeFileOrNothing) {
  TempDir dir;
  const std::string file = (dir.path() / "a.lrc").string();
  write_file(file, "old content that is longer");
  // The five-byte content holds a NUL, so its length must come from the string. Empty content
  // still leaves a zero-length file, and a missing parent fails with only a.lrc left in the
  // folder.
  ASSERT_TRUE(catalogue::write_file_atomically(file, std::string("new\0x", 5)));
  EXPECT_EQ(read_file(file), std::string("new\0x", 5));
  ASSERT_TRUE(catalogue::write_file_atomically(file, ""));
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::file_size(file), 0u);
  EXPECT_FALSE(catalogue::write_file_atomically((dir.path() / "no/a.lrc").string(), "x"));
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.lrc"});
}

}  // namespace
