#include <vector>

#include "net/http_request.h"
#include "net/request.h"

namespace net {

namespace {

std::string read_bytes(const std::string& url) {
  using namespace platform;
  if (url.empty()) return {};
  Request::Options options;
  options.version = "HTTP/1.0";
  options.agent = kFixedUserAgent;
  options.flags = kFlagReload | kFlagNoCookies;
  options.total_limit = true;
  Request request(url, options);
  std::string body;
  if (!request.send("Accept: */*")) return {};
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    size_t count = 0;
    if (!request.read(buffer.data(), buffer.size(), &count)) return {};
    if (count == 0) break;
    body.append(buffer.data(), count);
  }
  // An error page is not the file that was asked for.
  return request.status() < 400 ? body : std::string();
}

}  // namespace

std::string read_url_bytes(const std::string& url) {
  return read_bytes(url);
}

}  // namespace net
