#pragma once
// The catalogue's routes: search, play links, charts, lyrics, the MP3 files and
// cover pictures, answered from a Library. No sockets here; the HTTP server
// hands each complete request in and sends the reply out.
#include <string>

#include "server/http_message.h"
#include "server/library.h"
#include "server/options.h"
#include "server/request_log.h"

namespace server {

class CatalogueRoutes {
 public:
  // `options`, `library` and `log` must outlive the routes.
  CatalogueRoutes(const Options& options, Library& library, RequestLog& log);

  // The port links name when neither --base-url nor the Host header says.
  void set_port(int port) { port_ = port; }

  // The reply to one request. Never throws: a failing route gives 500.
  HttpReply handle(const HttpRequest& request);

 private:
  HttpReply route(const HttpRequest& request, const std::string& path);
  bool host_served(const HttpRequest& request) const;
  std::string base_url(const HttpRequest& request) const;
  HttpReply search(const HttpRequest& request);
  HttpReply link(const HttpRequest& request);
  HttpReply chart(const HttpRequest& request);
  HttpReply lyric(const HttpRequest& request);
  HttpReply media(const HttpRequest& request, const std::string& rel_path);
  HttpReply cover(const std::string& rid_text);
  HttpReply index();

  const Options& options_;
  Library& library_;
  RequestLog& log_;
  int port_ = 0;
  bool check_host_ = false;
  std::string link_host_;  // the host of --base-url, when the Host header is checked
};

}  // namespace server
