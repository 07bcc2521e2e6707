#include <vector>

#include "net/http_request.h"
#include "net/text_encoding.h"
#include "net/url_parts.h"
#include "platform/internet.h"

namespace net {

std::string read_url_bytes(const std::string& url) {
  using namespace platform;
  if (url.empty()) return {};
  InternetHandle* session = internet_open(kFixedUserAgent, InternetAccess::direct, "", "", 0);
  if (!session) return {};
  TimeOuts t = time_outs();
  internet_set_time_outs(session, t.connect, t.idle);

  bool secure = url.size() >= 5 && find_text(url.substr(0, 5), "https", 1, false) == 1;
  unsigned flags =
      kFlagReload | kFlagNoCookies | (secure ? kFlagSecure : kFlagIgnoreRedirectToHttps);

  std::string body;
  bool ok = false;
  InternetHandle* connection =
      internet_connect(session, url_host(url), url_port(url), "", "", kServiceHttp, 0);
  InternetHandle* request =
      connection ? http_open_request(connection, "GET", url_path(url), "HTTP/1.0", "", flags)
                 : nullptr;
  if (request && http_send_request(request, "Accept: */*", "", false)) {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
      size_t count = 0;
      if (!internet_read_file(request, buffer.data(), buffer.size(), &count)) break;
      if (count == 0) {
        // An error page is not the file that was asked for.
        ok = http_query_status(request) < 400;
        break;
      }
      body.append(buffer.data(), count);
    }
  }
  internet_close_handle(request);
  internet_close_handle(connection);
  internet_close_handle(session);
  return ok ? body : std::string();
}

}  // namespace net
