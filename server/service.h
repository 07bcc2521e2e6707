#pragma once
// The HTTP(S) side of the catalogue: binds the socket and answers the search,
// link, chart and lyric endpoints, the MP3 files and the cover pictures from a
// Library. Serves each connection on a worker thread.
#include <sys/socket.h>

#include <memory>
#include <string>

#include "server/library.h"
#include "server/options.h"
#include "server/request_log.h"

namespace server {

class CatalogueService {
 public:
  // `library` and `log` must outlive the service.
  CatalogueService(const Options& options, Library& library, RequestLog& log);
  ~CatalogueService();
  CatalogueService(const CatalogueService&) = delete;
  CatalogueService& operator=(const CatalogueService&) = delete;

  // Loads the certificate (when given) and binds the listening socket. False,
  // with `error` set, when either fails.
  bool bind(std::string& error);
  // The bound port (useful after binding port 0); 0 before bind().
  int port() const;
  // Serves a connection accepted elsewhere (one end of a socket pair, say)
  // as if it had come from `address`; the service owns `fd` from then on. False
  // when it is refused (it is closed then).
  bool add_connection(int fd, const sockaddr* address, socklen_t length);
  // Serves until stop(). Blocks. False when serving could not start.
  bool run();
  // Ends run(). Callable from any thread; harmless before run() starts (returns
  // false then, and the caller should try again).
  bool stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace server
