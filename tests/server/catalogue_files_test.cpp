// The files the catalogue hands out: MP3s with byte ranges and HEAD, cover
// pictures, refusal of anything outside the music folder, robustness against
// malformed requests, the request log, and https.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include "catalogue_harness.h"
#include "server/placeholder_cover.h"
#include "server/safe_file.h"
#include "support/temp_dir.h"

namespace catalogue_test {
namespace {

// One catalogue over one prepared folder serves every test in this suite; the static members live
// from SetUpTestSuite to TearDownTestSuite, so no test may change the folder, while each test
// opens its own client in SetUp.
class CatalogueFiles : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Held by raw pointer because it must outlive single tests; TearDownTestSuite deletes the
    // catalogue before this folder.
    dir_ = new testing_support::TempDir;
    const fs::path music = dir_->path() / "music";
    const fs::path cover = dir_->path() / "cover.png";
    cover_png_ = server::placeholder_cover_png(7, 32);
    testing_support::write_file(cover, cover_png_);
    // Only this track embeds the picture, so its cover comes from its tag.
    make_mp3(music / "夜空信号 - 林小北.mp3", {"夜空信号", "林小北", "", 3.0, 0, cover});
    make_mp3(music / "album" / "Plain - Singer.mp3", {"Plain", "Singer", "", 1.0, 3});
    make_mp3(music / "Bare - Singer.mp3", {"Bare", "Singer", "", 1.0, 5});
    // Only the first four bytes look like a JPEG; the cover test expects these bytes passed on
    // unchanged for Plain, which sits in the same folder as the upper-case name Cover.JPG.
    folder_jpeg_ = std::string("\xFF\xD8\xFF\xE0", 4) + "not really a picture";
    testing_support::write_file(music / "album" / "Cover.JPG", folder_jpeg_);
    // Things outside the folder, and ways of reaching them.
    make_mp3(dir_->path() / "secret.mp3", {"Secret", "Outsider", "", 1.0, 7});
    testing_support::write_file(dir_->path() / "secret.txt", "top secret");
    // link.mp3 points at a file outside, and up points at the parent of the music folder; neither
    // may be served or indexed.
    fs::create_symlink(dir_->path() / "secret.mp3", music / "link.mp3");
    fs::create_symlink(dir_->path(), music / "up");
    testing_support::write_file(music / "notes.lrc", "[00:01.00]lyric");
    // Links inside the folder named like tracks, to what is not one.
    fs::create_symlink(music / "notes.lrc", music / "alias.mp3");
    // A file whose name starts with a dot, reached again through hidden-alias.mp3; the tests
    // expect neither to be indexed or served.
    make_mp3(music / ".hidden.mp3", {"Hidden", "Nobody", "", 1.0, 9});
    fs::create_symlink(music / ".hidden.mp3", music / "hidden-alias.mp3");
    // Built last, so its first index sees every file and link above.
    catalogue_ = new Catalogue(music, dir_->path() / "work");
  }
  static void TearDownTestSuite() {
    delete catalogue_;
    delete dir_;
  }
  void SetUp() override {
    ASSERT_TRUE(catalogue_->running());
    client_ = catalogue_->client();
  }

  // Asks the link route for the named track and strips the service base from the returned URL,
  // leaving a path the test client can request; callers assert it is not empty before use.
  std::string path_of_link(const std::string& name) {
    const auto rid = rid_of(*client_, name);
    const auto reply = get_json(*client_, "/api/music/link?rid=" + std::to_string(rid));
    return reply.value("data", "").substr(catalogue_->base().size());
  }

  static testing_support::TempDir* dir_;
  static Catalogue* catalogue_;
  static std::string cover_png_;
  static std::string folder_jpeg_;
  std::unique_ptr<httplib::Client> client_;
};

// Definitions of the static members; the pointers stay null until SetUpTestSuite runs.
testing_support::TempDir* CatalogueFiles::dir_ = nullptr;
Catalogue* CatalogueFiles::catalogue_ = nullptr;
std::string CatalogueFiles::cover_png_;
std::string CatalogueFiles::folder_jpeg_;

TEST_F(CatalogueFiles, RangeRequestsReturnExactlyTheAskedBytes) {
  const std::string file =
      testing_support::read_file(dir_->path() / "music" / "夜空信号 - 林小北.mp3");
  // Signed so the suffix and past-the-end cases below can subtract and add freely.
  const auto size = static_cast<long long>(file.size());
  // More than 2000 bytes so that bytes=100-1099 and bytes=-500 lie inside the file.
  ASSERT_GT(size, 2000);
  const std::string path = path_of_link("夜空信号");
  ASSERT_FALSE(path.empty());
  struct Case {
    std::string range;
    int status;
    long long first, length;
  };
  // Each case gives the expected status and the slice the body must equal. A suffix longer than
  // the file, or a last position past the end, is clipped: with size 3000, bytes=2990-8000 gives
  // bytes 2990 to 2999. A first position at or past the end gives 416. The last two cases use a
  // number beyond 64 bits and the largest signed 64-bit start.
  const std::vector<Case> cases = {
      {"bytes=0-0", 206, 0, 1},
      {"bytes=100-1099", 206, 100, 1000},
      {"bytes=1000-", 206, 1000, size - 1000},
      {"bytes=-500", 206, size - 500, 500},
      {"bytes=-" + std::to_string(size * 2), 206, 0, size},
      {"bytes=" + std::to_string(size - 10) + "-" + std::to_string(size + 5000), 206, size - 10,
       10},
      {"bytes=" + std::to_string(size) + "-", 416, 0, 0},
      {"bytes=" + std::to_string(size + 100) + "-" + std::to_string(size + 200), 416, 0, 0},
      {"bytes=0-1,5-6", 200, 0, size},  // several ranges: the whole file
      // An invalid range or another unit is ignored; the unit has any case; a
      // last position past any file is the whole file; a first one past it is not.
      {"BYTES=0-1", 206, 0, 2},
      {"items=0-1", 200, 0, size},
      {"bytes = 0-1", 200, 0, size},
      {"bytes=abc", 200, 0, size},
      {"bytes=5-2", 200, 0, size},
      {"bytes=0-99999999999999999999", 206, 0, size},
      {"bytes=9223372036854775807-", 416, 0, 0},
  };
  for (const auto& c : cases) {
    const auto res = client_->Get(path, {{"Range", c.range}});
    ASSERT_TRUE(res) << c.range;
    EXPECT_EQ(res->status, c.status) << c.range;
    // A 416 has no slice to compare; its Content-Range names only the total size.
    if (c.status == 416) {
      EXPECT_EQ(res->get_header_value("Content-Range"), "bytes */" + std::to_string(size));
      continue;
    }
    // For 200 the case spans the whole file, so this comparison checks a full body.
    EXPECT_EQ(res->body, file.substr(static_cast<size_t>(c.first), static_cast<size_t>(c.length)))
        << c.range;
    if (c.status == 206) {
      // The last byte is first + length - 1, so bytes=100-1099 reports bytes 100-1099/size.
      EXPECT_EQ(res->get_header_value("Content-Range"), "bytes " + std::to_string(c.first) + "-" +
                                                            std::to_string(c.first + c.length - 1) +
                                                            "/" + std::to_string(size))
          << c.range;
    }
  }
}

TEST_F(CatalogueFiles, OnlyTheFileRouteLooksAtRanges) {
  for (const std::string range : {"bytes=5-2", "bytes=0-1", "items=0-1", "bytes=abc"}) {
    // The list route answers 200 with valid JSON whatever the Range header holds, even a range
    // that would give 416 or be ignored on a file.
    const auto res = client_->Get("/api/music/list?key=&pageNo=1&pageSize=5", {{"Range", range}});
    ASSERT_TRUE(res) << range;
    EXPECT_EQ(res->status, 200) << range;
    EXPECT_FALSE(nlohmann::json::parse(res->body, nullptr, false).is_discarded()) << range;
    // A HEAD of a file ignores the range too: ranges are defined for GET only.
    const auto head = client_->Head(path_of_link("Bare"), {{"Range", range}});
    ASSERT_TRUE(head) << range;
    EXPECT_EQ(head->status, 200) << range;
  }
}

TEST_F(CatalogueFiles, HeadGivesTheSizeWithoutTheBody) {
  // HEAD reports the length of the GET body without sending it, plus the headers a player needs to
  // seek.
  const auto res = client_->Head(path_of_link("夜空信号"));
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_TRUE(res->body.empty());
  EXPECT_EQ(res->get_header_value("Content-Length"),
            std::to_string(fs::file_size(dir_->path() / "music" / "夜空信号 - 林小北.mp3")));
  EXPECT_EQ(res->get_header_value("Accept-Ranges"), "bytes");
  EXPECT_EQ(res->get_header_value("Content-Type"), "audio/mpeg");
}

TEST_F(CatalogueFiles, RefusesEverythingOutsideTheFolderAndAnythingButMp3s) {
  // Percent-encoded dot segments and slashes, doubled slashes, links out of the folder, links to
  // files that are not tracks, a dot file, an encoded NUL, a missing file, a path above the root
  // and even a ./ segment that would stay inside: each must give 404.
  const std::vector<std::string> targets = {
      "/music/..%2Fsecret.mp3",
      "/music/%2E%2E/secret.mp3",
      "/music/album/..%2F..%2Fsecret.mp3",
      "/music/..%2Fsecret.txt",
      "/music/%2Fetc%2Fpasswd",
      "/music//etc/passwd",
      "/music/link.mp3",       // a symbolic link leading out
      "/music/up/secret.mp3",  // through a linked folder
      "/music/notes.lrc",      // inside, but not an MP3
      "/music/alias.mp3",      // a link named .mp3 to it
      "/music/hidden-alias.mp3",
      "/music/.tunewell-catalogue.json",
      "/music/album%00.mp3",
      "/music/missing.mp3",
      "/../secret.mp3",
      "/music/./album/Plain%20-%20Singer.mp3",
  };
  // Bodies are searched for the secret's first 200 bytes and for the text file's content, so no
  // error page may carry them either.
  const std::string secret = testing_support::read_file(dir_->path() / "secret.mp3");
  for (const auto& target : targets) {
    const auto res = client_->Get(target);
    ASSERT_TRUE(res) << target;
    EXPECT_EQ(res->status, 404) << target;
    EXPECT_EQ(res->body.find(secret.substr(0, 200)), std::string::npos) << target;
    EXPECT_EQ(res->body.find("top secret"), std::string::npos) << target;
  }
  // The same through a raw request line, which no client library cleans up.
  for (const std::string& line : std::vector<std::string>{"GET /music/../secret.mp3 HTTP/1.1",
                                                          "GET /music/../../etc/passwd HTTP/1.1"}) {
    const auto reply =
        raw_exchange(catalogue_->port(), line + "\r\nHost: localhost\r\nConnection: close\r\n\r\n");
    // rfind at position 0 checks that the reply begins with the 404 status line; its first 80
    // bytes go into the failure message.
    EXPECT_EQ(reply.rfind("HTTP/1.1 404", 0), 0u) << line << ": " << reply.substr(0, 80);
  }
  // rid_of gives 0 when no track matches, checked here for each kind of refused link.
  EXPECT_EQ(rid_of(*client_, "Secret"), 0u) << "a link leading out is not indexed either";
  EXPECT_EQ(rid_of(*client_, "Hidden"), 0u) << "nor a link to a hidden file";
  EXPECT_EQ(rid_of(*client_, "alias"), 0u) << "nor a link to a file that is no MP3";
  // A percent-encoded space in an ordinary path must still resolve, so the refusals above are not
  // of encoded names as such.
  const auto plain = client_->Get("/music/album/Plain%20-%20Singer.mp3");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->status, 200) << "the ordinary path still works";
}

TEST_F(CatalogueFiles, CoversComeFromTheTagTheFolderOrAPlaceholder) {
  // The cover route takes the rid as its last path segment, looked up by name on each call.
  const auto cover = [&](const std::string& name) {
    return client_->Get("/cover/" + std::to_string(rid_of(*client_, name)));
  };
  const auto embedded = cover("夜空信号");
  ASSERT_TRUE(embedded);
  EXPECT_EQ(embedded->get_header_value("Content-Type"), "image/png");
  EXPECT_EQ(embedded->body, cover_png_);

  const auto folder = cover("Plain");
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->get_header_value("Content-Type"), "image/jpeg");
  EXPECT_EQ(folder->body, folder_jpeg_);

  const auto placeholder = cover("Bare");
  ASSERT_TRUE(placeholder);
  EXPECT_EQ(placeholder->status, 200);
  EXPECT_EQ(placeholder->get_header_value("Content-Type"), "image/png");
  // Only the 8-byte PNG signature is checked, since the placeholder's pixels are not fixed here.
  EXPECT_EQ(placeholder->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  const auto again = cover("Bare");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->body, placeholder->body) << "a track keeps its placeholder";

  // rid 1 matches no track in this folder, so not even a placeholder is given.
  const auto unknown = client_->Get("/cover/1");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
}

// An ID3v2.3 tag holding one front-cover picture of `picture` bytes.
std::string id3_with_picture(const std::string& picture) {
  // Frame body in ID3v2.3 APIC order: text encoding 0, the MIME type ending in a NUL, picture type
  // 3 for a front cover, an empty description ending in a NUL, then the picture.
  std::string frame = std::string("\0", 1) + "image/png" + std::string("\0\x03\0", 3) + picture;
  // ID3v2.3 frame sizes are plain big-endian 32-bit numbers, most significant byte first.
  const auto be32 = [](size_t n) {
    return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                       static_cast<char>(n >> 8), static_cast<char>(n)};
  };
  // Frame header: the id, the body size, then two zero flag bytes.
  frame = "APIC" + be32(frame.size()) + std::string(2, '\0') + frame;
  // The tag size in the header is syncsafe, seven bits per byte, so 300 bytes are written as 0, 0,
  // 2, 44.
  const size_t n = frame.size();
  const std::string syncsafe{static_cast<char>((n >> 21) & 0x7F),
                             static_cast<char>((n >> 14) & 0x7F),
                             static_cast<char>((n >> 7) & 0x7F), static_cast<char>(n & 0x7F)};
  // Version 3.0 and no flags, then the size, which excludes this 10-byte header.
  return std::string("ID3\x03\0\0", 6) + syncsafe + frame;
}

TEST(CatalogueCovers, AnEmbeddedPictureOverTheLimitIsNotServed) {
  testing_support::TempDir dir;
  const fs::path music = dir.path() / "music";
  // A tagless track outside the music folder; its bytes are appended after each tag below, so both
  // tracks share the same audio.
  make_mp3(dir.path() / "bare.mp3", {"", "", "", 1.0, 0});
  const std::string audio = testing_support::read_file(dir.path() / "bare.mp3");
  // The same PNG starts both pictures, so Small's cover can be compared to it byte for byte.
  const std::string png = server::placeholder_cover_png(3, 32);
  // Real picture bytes at the front, padded far past the 16 MB folder-picture cap.
  testing_support::write_file(music / "Huge - Singer.mp3",
                              id3_with_picture(png + std::string(17 << 20, 'p')) + audio);
  testing_support::write_file(music / "Small - Singer.mp3", id3_with_picture(png) + audio);
  // No folder picture sits beside either track, so only the tag or the placeholder can supply a
  // cover.
  Catalogue catalogue(music, dir.path() / "work");
  ASSERT_TRUE(catalogue.running());
  auto client = catalogue.client();

  const auto small = client->Get("/cover/" + std::to_string(rid_of(*client, "Small")));
  ASSERT_TRUE(small);
  EXPECT_EQ(small->body, png) << "a picture under the limit is served as it is";
  const auto rid = rid_of(*client, "Huge");
  const auto huge = client->Get("/cover/" + std::to_string(rid));
  ASSERT_TRUE(huge);
  EXPECT_EQ(huge->status, 200);
  // Status 200 with this rid's generated placeholder shows that the oversized tag picture is
  // skipped rather than sent.
  EXPECT_EQ(huge->body, server::placeholder_cover_png(rid)) << "the placeholder instead";
}

TEST_F(CatalogueFiles, SurvivesMalformedRequestsAndLogsEachRequestOnce) {
  // Requests with no version, bad percent escapes, an encoded NUL, a 20000-byte path, a
  // 100000-byte header, a body shorter than its Content-Length, control bytes in Host, a TLS hello
  // on the plain port, a cookie with no token value and a bad Range on the root.
  const std::vector<std::string> junk = {
      "GARBAGE\r\n\r\n",
      "GET\r\n\r\n",
      "GET /api/music/list?key=%ZZ%&pageNo=%%% HTTP/1.1\r\nHost: localhost\r\nConnection: "
      "close\r\n\r\n",
      "GET /newh5/singles/songinfoandlrc?musicId=%00 HTTP/1.1\r\nConnection: close\r\n\r\n",
      "GET /music/" + std::string(20000, 'a') + ".mp3 HTTP/1.1\r\n\r\n",
      "GET / HTTP/1.1\r\nX: " + std::string(100000, 'x') + "\r\n\r\n",
      "POST /api/music/list HTTP/1.1\r\nContent-Length: 99999999\r\n\r\nshort",
      "GET /api/music/link?rid=1 HTTP/1.1\r\nHost: \x01\x02\xFF\r\nConnection: close\r\n\r\n",
      std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xFC\x03\x03", 11),  // a TLS hello
      "GET /api/www/bang/bang/musicList?bangId=93 HTTP/1.1\r\ncsrf: a\r\nCookie: ;;;=;kw_token\r\n"
      "Connection: close\r\n\r\n",
      "GET / HTTP/1.1\r\nRange: bytes=banana\r\nConnection: close\r\n\r\n",
  };
  // After each, a normal list request must still succeed, so one bad connection neither stops the
  // service nor blocks others.
  for (const auto& bytes : junk) {
    raw_exchange(catalogue_->port(), bytes, 1500);
    const auto res = client_->Get("/api/music/list?key=&pageNo=1&pageSize=50");
    ASSERT_TRUE(res) << "the service died after: " << bytes.substr(0, 60);
    EXPECT_EQ(res->status, 200);
  }

  // Each marker rides in a query string so its log line can be found; marker-four goes to an
  // unknown cover, which supplies the 404 checked below.
  const std::vector<std::string> markers = {"marker-one", "marker-two", "marker-three"};
  for (const auto& m : markers) client_->Get("/api/music/list?key=" + m + "&pageNo=1&pageSize=5");
  client_->Get("/cover/1?marker-four");
  // Lines may trail their replies and come in any order across threads: wait
  // until every marker is in (or the test's own time-out ends it).
  const auto has_all = [](const std::string& text) {
    for (const char* m : {"marker-one", "marker-two", "marker-three", "marker-four"}) {
      if (text.find(m) == std::string::npos) return false;
    }
    return true;
  };
  std::string log = catalogue_->log();
  while (!has_all(log)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    log = catalogue_->log();
  }
  // A UTC time to the millisecond, the client address, method, target, status, a byte count and an
  // optional duration in milliseconds.
  const std::regex line_shape(
      R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z 127\.0\.0\.1 GET \S+ \d{3} \d+( \d+ms)?)");
  for (const std::string& m :
       std::vector<std::string>{"marker-one", "marker-two", "marker-three", "marker-four"}) {
    // Counting every occurrence catches a request logged twice.
    size_t count = 0, at = 0;
    while ((at = log.find(m, at)) != std::string::npos) ++count, ++at;
    EXPECT_EQ(count, 1u) << m << " in\n" << log;
    // Start of the marker's line: on the first line rfind gives npos, and npos + 1 wraps to 0.
    const auto start = log.rfind('\n', log.find(m)) + 1;
    const auto line = log.substr(start, log.find('\n', start) - start);
    EXPECT_TRUE(std::regex_match(line, line_shape)) << line;
  }
  EXPECT_NE(log.find(" 404 "), std::string::npos);
  // Control characters from a request are written escaped, never raw to a terminal or file.
  raw_exchange(catalogue_->port(),
               "GET /api/music/list?key=\x1b[2J\x7f HTTP/1.1\r\nConnection: close\r\n\r\n");
  client_->Get("/api/music/list?key=last-marker");
  while (catalogue_->log().find("last-marker") == std::string::npos) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  log = catalogue_->log();
  // The ESC and DEL bytes appear as \x1b and \x7f while the printable [2J between them stays as it
  // is.
  EXPECT_NE(log.find("key=\\x1b[2J\\x7f"), std::string::npos) << log;
  EXPECT_EQ(log.find('\x1b'), std::string::npos);
}

TEST_F(CatalogueFiles, TheLogEscapesCharactersThatDisguiseALine) {
  struct Case {
    std::string raw;
    std::string logged;
  };
  // Each escaped byte is written as \x and two lower-case hex digits; the last case mixes a
  // no-break space, a right-to-left mark and a letter that all pass through unchanged.
  const std::vector<Case> cases = {
      {"\xC2\x9B"
       "2J",
       "\\xc2\\x9b2J"},  // CSI, a C1 control
      {"\xC2\x85", "\\xc2\\x85"},
      {"a\xE2\x80\xAE"
       "gpj.exe",
       "a\\xe2\\x80\\xaegpj.exe"},  // right-to-left override
      {"\xE2\x80\xAA", "\\xe2\\x80\\xaa"},
      {"\xE2\x81\xA6x\xE2\x81\xA9", "\\xe2\\x81\\xa6x\\xe2\\x81\\xa9"},          // isolates
      {"\xC2\xA0\xE2\x80\x8F\xE5\xA4\x9C", "\xC2\xA0\xE2\x80\x8F\xE5\xA4\x9C"},  // kept as they are
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // A numbered marker right before the raw bytes lets each case find its own line.
    const std::string marker = "escape-" + std::to_string(i) + "-";
    raw_exchange(catalogue_->port(),
                 "GET /api/music/list?key=" + marker + cases[i].raw +
                     " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(catalogue_->wait_for_log(marker));
    const std::string log = catalogue_->log();
    // The trailing space ends the target field, so nothing may follow the escaped form inside the
    // target.
    EXPECT_NE(log.find(marker + cases[i].logged + " "), std::string::npos)
        << cases[i].logged << " in\n"
        << log;
    // Where escaping applies, the raw bytes must appear nowhere in the log.
    if (cases[i].raw != cases[i].logged) {
      EXPECT_EQ(log.find(cases[i].raw), std::string::npos);
    }
  }
}

// A file cut short while it is served can never give the length its headers
// promised; the client must learn at once, not after the idle time-out.
TEST(CatalogueTruncation, AFileCutShortWhileServedEndsTheConnectionAtOnce) {
  testing_support::TempDir dir;
  const fs::path music = dir.path() / "music";
  fs::create_directories(music);
  // Sparse and large enough that the first reads, which take whatever has
  // arrived, cannot drain it before the cut (16 MB went whole in one of them).
  constexpr std::size_t kSize = std::size_t{512} << 20;
  {
    // Seeking to the last byte and writing one zero makes a sparse file of kSize bytes that is
    // quick to create.
    std::ofstream big(music / "big.mp3", std::ios::binary);
    big.seekp(static_cast<std::streamoff>(kSize - 1));
    big.put(0);
  }
  Catalogue catalogue(music, dir.path() / "work");
  ASSERT_TRUE(catalogue.running());
  RawClient client(catalogue.port());
  // No Connection: close, so a finished reply would leave the connection open and only a cut in
  // the body can end it.
  ASSERT_TRUE(client.send("GET /music/big.mp3 HTTP/1.1\r\nHost: localhost\r\n\r\n"));
  // Only the head and what is at hand: most of the file is still to come.
  std::string reply;
  const auto asked = std::chrono::steady_clock::now();
  // Reads in short waits until the header block is in; the connection must stay open meanwhile,
  // and the whole wait is bounded at 10 seconds.
  while (reply.find("\r\n\r\n") == std::string::npos) {
    ASSERT_FALSE(client.read_until_closed(reply, 20)) << reply;
    ASSERT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(10));
  }
  // Cutting the file to zero bytes leaves the server unable to reach the Content-Length it already
  // sent.
  fs::resize_file(music / "big.mp3", 0);
  const auto start = std::chrono::steady_clock::now();
  // The connection must close well inside 10 seconds, with fewer than the promised kSize bytes
  // received.
  EXPECT_TRUE(client.read_until_closed(reply, 20000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_LT(reply.size(), kSize);
  // The log tells how much went out, not the length first promised.
  ASSERT_TRUE(catalogue.wait_for_log("GET /music/big.mp3 200"));
  const std::string log = catalogue.log();
  // The byte count after the status must not be the full kSize.
  EXPECT_EQ(log.find("GET /music/big.mp3 200 " + std::to_string(kSize) + " "), std::string::npos)
      << log;
}

// The file served is the one opened beneath the folder without following a
// link, never one reopened by name after a check a swap can outrun.
TEST(CatalogueLinks, ALinkSwappedInWhileServingNeverLeadsOut) {
  testing_support::TempDir dir;
  const fs::path music = dir.path() / "music";
  // 4096 bytes of one letter each, so any leaked run of S shows in a body.
  const std::string secret(4096, 'S');
  const std::string open_text(4096, 'P');
  testing_support::write_file(dir.path() / "outside" / "secret.mp3", secret);
  // The source that swap.mp3 is hard-linked back to on every round.
  testing_support::write_file(music / ".public.mp3", open_text);
  fs::copy_file(music / ".public.mp3", music / "swap.mp3");
  Catalogue catalogue(music, dir.path() / "work");
  ASSERT_TRUE(catalogue.running());

  std::atomic<bool> done{false};
  // Keeps replacing swap.mp3 by rename, alternately with a symbolic link to the outside secret and
  // with a hard link to .public.mp3, so the name flips between the two while requests run.
  std::thread swapper([&] {
    const std::string link = (music / ".l").string(), real = (music / ".r").string();
    const std::string target = (music / "swap.mp3").string();
    const std::string outside = (dir.path() / "outside" / "secret.mp3").string();
    // A step may fail while a name is in use; the loop tries again.
    const auto attempt = [](int) {};
    while (!done) {
      attempt(::symlink(outside.c_str(), link.c_str()));
      ::rename(link.c_str(), target.c_str());
      attempt(::link((music / ".public.mp3").c_str(), real.c_str()));
      ::rename(real.c_str(), target.c_str());
    }
  });
  auto client = catalogue.client();
  int served = 0, leaked = 0;
  // 4000 requests give many chances to land between a check and an open; a request that fails
  // outright is skipped.
  for (int i = 0; i < 4000; ++i) {
    const auto res = client->Get("/music/swap.mp3");
    if (!res) continue;
    // A bool adds 0 or 1: served counts complete public bodies, showing some requests met the real
    // file.
    served += res->status == 200 && res->body == open_text;
    leaked += res->body.find("SSSS") != std::string::npos;
  }
  // join must come before the thread object is destroyed, or std::terminate is called.
  done = true;
  swapper.join();
  EXPECT_EQ(leaked, 0) << "replies with the file outside the folder";
  EXPECT_GT(served, 0);
}

// The same for the lyric and the folder's cover, which are read by the service
// and handed on: what was checked is what is read.
TEST(CatalogueLinks, ALinkSwappedInForALyricOrCoverNeverLeadsOut) {
  testing_support::TempDir dir;
  const fs::path music = dir.path() / "music";
  make_mp3(music / "Song - Singer.mp3", {"Song", "Singer", "", 1.0, 0});
  struct Case {
    std::string name;     // the file beside the track
    std::string inside;   // its own content
    std::string outside;  // a file elsewhere, linked in now and then
    std::string target;   // "{rid}" stands for the track's id
  };
  // One case for a lyric read through the song-info route and one for a folder cover; each target
  // gets the rid at {rid}.
  const std::vector<Case> cases = {
      {"Song - Singer.lrc", "[00:01.00]inside line\n", "[00:01.00]OUTSIDE line\n",
       "/newh5/singles/songinfoandlrc?musicId={rid}"},
      {"cover.jpg", "\xFF\xD8\xFF inside picture", "\xFF\xD8\xFF OUTSIDE picture", "/cover/{rid}"},
  };
  for (const auto& c : cases) {
    // The dot copy stays fixed as the hard-link source, and the visible name starts as a copy of
    // it.
    testing_support::write_file(music / ("." + c.name), c.inside);
    testing_support::write_file(dir.path() / "outside" / c.name, c.outside);
    fs::copy_file(music / ("." + c.name), music / c.name, fs::copy_options::overwrite_existing);
  }
  Catalogue catalogue(music, dir.path() / "work");
  ASSERT_TRUE(catalogue.running());
  auto client = catalogue.client();
  const std::string rid = std::to_string(rid_of(*client, "Song"));
  for (const auto& c : cases) {
    std::atomic<bool> done{false};
    // The same swap loop as above, on this case's file name.
    std::thread swapper([&] {
      const std::string link = (music / ".l").string(), real = (music / ".r").string();
      const std::string name = (music / c.name).string();
      const std::string outside = (dir.path() / "outside" / c.name).string();
      const std::string inside = (music / ("." + c.name)).string();
      // A step may fail while a name is in use; the loop tries again.
      const auto attempt = [](int) {};
      while (!done) {
        attempt(::symlink(outside.c_str(), link.c_str()));
        ::rename(link.c_str(), name.c_str());
        attempt(::link(inside.c_str(), real.c_str()));
        ::rename(real.c_str(), name.c_str());
      }
    });
    std::string target = c.target;
    // 5 is the length of {rid}.
    target.replace(target.find("{rid}"), 5, rid);
    int read_inside = 0, leaked = 0;
    for (int i = 0; i < 1500; ++i) {
      const auto res = client->Get(target);
      if (!res) continue;
      // Bodies pass through decode_percent before the search, so text sent percent-encoded is
      // matched too.
      const std::string body = decode_percent(res->body);
      read_inside += body.find("inside") != std::string::npos;
      leaked += body.find("OUTSIDE") != std::string::npos;
    }
    done = true;
    swapper.join();
    EXPECT_EQ(leaked, 0) << c.name;
    // read_inside above zero shows the file was read at all during the swaps.
    EXPECT_GT(read_inside, 0) << c.name;
  }
}

// Both ways of opening beneath the folder: openat2, and the one name at a
// time that kernels before 5.6 get.
TEST(CatalogueOpenBeneath, NoLinkIsFollowedWhicheverWayTheFileIsOpened) {
  testing_support::TempDir dir;
  const fs::path music = dir.path() / "music";
  testing_support::write_file(music / "a" / "b.mp3", "inside");
  testing_support::write_file(dir.path() / "outside" / "b.mp3", "outside");
  fs::create_symlink("a/b.mp3", music / "file-link.mp3");
  fs::create_symlink("a", music / "folder-link");
  fs::create_symlink(dir.path() / "outside", music / "out");
  // An O_PATH handle to the folder is the base every case is opened beneath.
  const int folder = ::open(music.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  struct Case {
    std::string rel;
    bool opens;
  };
  // Only the plain relative path opens: a link to a file or folder, even one staying inside, a ..
  // or . segment, a doubled slash, an absolute path and a missing file all fail.
  const std::vector<Case> cases = {
      {"a/b.mp3", true},        {"file-link.mp3", false},    {"folder-link/b.mp3", false},
      {"out/b.mp3", false},     {"../outside/b.mp3", false}, {"a/../a/b.mp3", false},
      {"./a/b.mp3", false},     {"a//b.mp3", false},         {"/etc/passwd", false},
      {"a/missing.mp3", false},
  };
  // Both ways must give the same results, so each runs the full list.
  for (const bool one_name_at_a_time : {false, true}) {
    for (const auto& c : cases) {
      const int fd = server::open_beneath(folder, c.rel, O_RDONLY | O_CLOEXEC, one_name_at_a_time);
      EXPECT_EQ(fd >= 0, c.opens) << c.rel << (one_name_at_a_time ? " by names" : " at once");
      if (fd >= 0) {
        // Zeroed and longer than the 6 bytes of inside, so the text stays NUL-terminated for
        // EXPECT_STREQ.
        char text[16] = {};
        EXPECT_EQ(::read(fd, text, sizeof text), 6);
        EXPECT_STREQ(text, "inside");
        ::close(fd);
      }
    }
  }
  ::close(folder);
}

TEST(CatalogueLinks, ALinkedTrackInsideIsHandedOutAsTheFileItNames) {
  testing_support::TempDir dir;
  const fs::path music = dir.path() / "music";
  make_mp3(music / "real" / "Linked - Singer.mp3", {"Linked", "Singer", "", 1.0, 0});
  fs::create_directories(music / "links");
  // One relative and one absolute link, both to a track inside the folder.
  fs::create_symlink("../real/Linked - Singer.mp3", music / "links" / "relative.mp3");
  fs::create_symlink(music / "real" / "Linked - Singer.mp3", music / "links" / "absolute.mp3");
  Catalogue catalogue(music, dir.path() / "work");
  ASSERT_TRUE(catalogue.running());
  auto client = catalogue.client();
  const std::string bytes = testing_support::read_file(music / "real" / "Linked - Singer.mp3");
  const auto found = search(*client, "Linked");
  // The real file and the two links are indexed as three tracks.
  EXPECT_EQ(found.size(), 3u);
  for (const auto& track : found) {
    const auto rid = std::to_string(track["rid"].get<std::uint32_t>());
    const std::string link = get_json(*client, "/api/music/link?rid=" + rid).value("data", "");
    // Each link URL names the real file under /music/real/, never the link's own path.
    ASSERT_EQ(link.rfind(catalogue.base() + "/music/real/", 0), 0u) << link;
    const auto file = client->Get(link.substr(catalogue.base().size()));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->status, 200) << link;
    EXPECT_EQ(file->body, bytes) << link;
  }
  const auto direct = client->Get("/music/links/relative.mp3");
  ASSERT_TRUE(direct);
  EXPECT_EQ(direct->status, 404) << "a link itself is never opened";
}

TEST(CatalogueHttps, ServesOverTlsWithACertificateAndKey) {
  testing_support::TempDir dir;
  const fs::path cert = dir.path() / "cert.pem";
  const fs::path key = dir.path() / "key.pem";
  const std::string cmd =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
      "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
      key.string() + "' -out '" + cert.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "openssl is missing";
  make_mp3(dir.path() / "music" / "Blue Hour - Mira.mp3", {"Blue Hour", "Mira", "", 1.0, 0});
  // --cert and --key switch the service to TLS on the same port the tests connect to.
  Catalogue catalogue(dir.path() / "music", dir.path() / "work",
                      {"--cert", cert.string(), "--key", key.string()});
  ASSERT_TRUE(catalogue.running());

  httplib::SSLClient client("127.0.0.1", catalogue.port());
  client.set_ca_cert_path(cert.string().c_str());
  client.enable_server_certificate_verification(true);
  const auto res =
      client.Get("/api/music/list?key=" + encode_every_byte("blue") + "&pageNo=1&pageSize=50");
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  const auto reply = nlohmann::json::parse(decode_percent(res->body));
  ASSERT_EQ(reply["data"]["list"].size(), 1u);
  const std::string pic = reply["data"]["list"][0]["pic"];
  // Picture links follow the scheme the service runs with: https, the host and the port.
  EXPECT_EQ(pic.rfind("https://127.0.0.1:" + std::to_string(catalogue.port()) + "/cover/", 0), 0u)
      << pic;

  // Plain http on the https port is refused without harm.
  httplib::Client plain("127.0.0.1", catalogue.port());
  // A short read time-out, so a connection the server will not answer cannot hold up the test.
  plain.set_read_timeout(3);
  const auto refused = plain.Get("/");
  EXPECT_TRUE(!refused || refused->status != 200);
  // After the plain attempt the TLS client still gets an answer.
  EXPECT_TRUE(client.Get("/"));
}

TEST(CatalogueStart, RefusesBadFoldersAndOptionsWithAMessage) {
  testing_support::TempDir dir;
  testing_support::write_file(dir.path() / "file.txt", "x");
  fs::create_directories(dir.path() / "music");
  const std::string music = (dir.path() / "music").string();
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Each bad start must exit non-zero with a message naming the problem: 70000 is above the
  // highest port 65535, --cert needs --key, ftp is not accepted for --base-url, and a text file
  // cannot load as a certificate.
  const std::vector<Case> cases = {
      {{"--music", (dir.path() / "missing").string(), "--listen", "127.0.0.1:0"}, "not a folder"},
      {{"--music", (dir.path() / "file.txt").string(), "--listen", "127.0.0.1:0"}, "not a folder"},
      {{}, "--music DIR is required"},
      {{"--music", music, "--bogus"}, "unknown option --bogus"},
      {{"--music", music, "--listen", "127.0.0.1:70000"}, "bad value for --listen"},
      {{"--music", music, "--cert", "c.pem"}, "--cert and --key go together"},
      {{"--music", music, "--base-url", "ftp://x"}, "bad value for --base-url"},
      {{"--music", music, "--listen", "127.0.0.1:0", "--cert", (dir.path() / "file.txt").string(),
        "--key", (dir.path() / "file.txt").string()},
       "cannot load the certificate"},
  };
  for (const auto& c : cases) {
    std::string output;
    const int status = run_catalogue_to_end(c.args, output);
    EXPECT_NE(status, 0) << output;
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
  }
  std::string help;
  // --help exits 0, and its text names the --music option.
  EXPECT_EQ(run_catalogue_to_end({"--help"}, help), 0);
  EXPECT_NE(help.find("--music DIR"), std::string::npos);
}

}  // namespace
}  // namespace catalogue_test
