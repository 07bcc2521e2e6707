// The service's request handling through the HTTP library itself: the input is
// what a client sends on one connection (request lines, headers, bodies,
// pipelined requests, anything), handed to the running service over a socket
// pair; its replies are read until it closes or falls quiet.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "fuzz_input.h"
#include "server/library.h"
#include "server/request_log.h"
#include "server/service.h"
#include "server/tag_reader.h"

namespace {

struct World {
  World() {
    namespace fs = std::filesystem;
    root = fs::temp_directory_path() / ("tunewell-http-fuzz-" + std::to_string(getpid()));
    fs::create_directories(root / "music" / "sub");
    std::ofstream(root / "music" / "Song - Singer.mp3") << std::string(70000, 'a');
    std::ofstream(root / "music" / "Song - Singer.lrc") << "[00:01.00]line\n[2.5]two\n";
    std::ofstream(root / "music" / "sub" / "cover.jpg") << "\xFF\xD8\xFF";
    std::ofstream(root / "music" / "sub" / "b.mp3") << "x";
    options.music = root / "music";
    options.host = "127.0.0.1";
    options.port = 0;
    options.header_seconds = 2;
    server::install_tag_text_handlers();
    library = std::make_unique<server::Library>(options.music, fs::path());
    std::string error, warning;
    library->open(error, warning);
    log.open((root / "log").string(), error);
    service = std::make_unique<server::CatalogueService>(options, *library, log);
    if (!service->bind(error)) std::abort();
    serving = std::thread([this] { service->run(); });
    serving.detach();
  }
  std::filesystem::path root;
  server::Options options;
  server::RequestLog log;
  std::unique_ptr<server::Library> library;
  std::unique_ptr<server::CatalogueService> service;
  std::thread serving;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World* world = new World;  // serves until the process ends
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
  sockaddr_in client{};
  client.sin_family = AF_INET;
  client.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (!world->service->add_connection(pair[1], reinterpret_cast<sockaddr*>(&client),
                                      sizeof client)) {
    ::close(pair[0]);
    return 0;
  }
  size_t sent = 0;
  while (sent < size) {
    const ssize_t n = ::send(pair[0], data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  ::shutdown(pair[0], SHUT_WR);
  // Replies are read so none waits on a full socket; a quiet 50 ms ends it.
  char buffer[65536];
  for (;;) {
    pollfd p{pair[0], POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) break;
    if (::recv(pair[0], buffer, sizeof buffer, 0) <= 0) break;
  }
  ::close(pair[0]);
  return 0;
}
