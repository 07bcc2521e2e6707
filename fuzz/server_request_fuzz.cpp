// The catalogue's request handling behind the HTTP library: request targets
// with their query strings, and headers, routed against a small library.
// Input: method byte, target, then "Name: value" header lines.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fuzz_input.h"
#include "server/library.h"
#include "server/request_log.h"
#include "server/routes.h"
#include "server/tag_reader.h"

namespace {

// World builds, once per process, a temporary music folder holding two MP3 files, a lyric file
// beside one of them and a cover in a subfolder. It then opens a Library and a request log on it,
// so every input is routed against the same small catalogue. The process id in the folder name
// keeps parallel fuzzing processes out of each other's files.
struct World {
  World() {
    namespace fs = std::filesystem;
    root = fs::temp_directory_path() / ("tunewell-request-fuzz-" + std::to_string(getpid()));
    fs::create_directories(root / "music" / "sub");
    std::ofstream(root / "music" / "Song - Singer.mp3") << "not really audio";
    std::ofstream(root / "music" / "Song - Singer.lrc") << "[00:01.00]line\n[2.5]two\n";
    std::ofstream(root / "music" / "sub" / "cover.jpg") << "\xFF\xD8\xFF";
    std::ofstream(root / "music" / "sub" / "b.mp3") << "x";
    options.music = root / "music";
    // Installed before the Library exists, because open() scans the folder and reads each track's
    // tags.
    server::install_tag_text_handlers();
    library = std::make_unique<server::Library>(options.music, fs::path());
    std::string error, warning;
    // open() scans the folder once, so the snapshot already holds the tracks before the first
    // request.
    library->open(error, warning);
    log.open((root / "log").string(), error);
    // The routes get options, *library and log by reference; routes is declared last, so it is
    // destroyed before the members it was given.
    routes = std::make_unique<server::CatalogueRoutes>(options, *library, log);
  }
  std::filesystem::path root;
  server::Options options;
  server::RequestLog log;
  std::unique_ptr<server::Library> library;
  std::unique_ptr<server::CatalogueRoutes> routes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Static, so the folder and library are built on the first input only and reused for every later
  // one.
  static World world;
  std::string_view text = fuzz::as_text(data, size);
  static const char* const kMethods[] = {"GET", "HEAD", "POST", "get"};
  server::HttpRequest req;
  // The first byte picks the method modulo 4. For example, 0x05 gives 5 % 4 = 1, which is "HEAD".
  // An empty input gives "GET".
  req.method = kMethods[text.empty() ? 0 : static_cast<unsigned char>(text[0]) % 4];
  if (!text.empty()) text.remove_prefix(1);
  const size_t line_end = text.find('\n');
  // The target runs up to the first newline; without one, the whole rest is the target and no
  // headers follow.
  req.target = std::string(text.substr(0, line_end));
  text = line_end == std::string_view::npos ? std::string_view() : text.substr(line_end + 1);
  // Fills req.path and req.query from the target.
  server::parse_target(req.target, req.path, req.query);
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // A line without a colon becomes a header named by the whole line with an empty value; a value
    // keeps the space that follows the colon.
    const size_t colon = line.find(':');
    req.headers.emplace_back(
        std::string(line.substr(0, colon)),
        colon == std::string_view::npos ? "" : std::string(line.substr(colon + 1)));
  }
  // Every request comes from the loopback address.
  req.remote_addr = "127.0.0.1";
  const server::HttpReply reply = world.routes->handle(req);
  // Any status outside 200 to 599 counts as a fault.
  if (reply.status < 200 || reply.status > 599) std::abort();
  return 0;
}
