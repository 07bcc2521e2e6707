#include "net/url_parts.h"

#include <algorithm>

#include "net/text_encoding.h"
#include "text/ascii.h"

namespace net {
namespace {

bool starts_with_https(std::string_view url) {
  return text::ascii_lowercase(url.substr(0, 5)) == "https";
}

}  // namespace

std::string url_host(std::string_view url, bool keep_port) {
  std::string u = text::ascii_lowercase(url);
  if (u.empty() || u.back() != '/') u += '/';
  std::string host;
  if (u.compare(0, 8, "https://") == 0) {
    host = text_between(u, "https://", "/");
  } else {
    if (u.find("http://") == std::string::npos) u = "http://" + u;
    host = text_between(u, "http://", "/");
  }
  // A query or fragment straight after the host is not part of it.
  host.resize(std::min(host.find_first_of("?#"), host.size()));
  if (!keep_port) {
    size_t colon = host.find(':');
    if (colon != std::string::npos) host.resize(colon);
  }
  return host;
}

int url_port(std::string_view url) {
  std::string host = url_host(url, true);
  size_t colon = host.rfind(':');
  if (colon == std::string::npos) return starts_with_https(url) ? 443 : 80;
  // The leading digits, as an integer conversion of the text reads them.
  long port = 0;
  for (size_t i = colon + 1; i < host.size() && host[i] >= '0' && host[i] <= '9'; ++i) {
    port = port * 10 + (host[i] - '0');
    if (port > 65535) return 0;
  }
  return static_cast<int>(port);
}

std::string url_path(std::string_view url) {
  // The host is looked for after the scheme, so a host that happens to be
  // part of "http://" (say "t") is not found inside the scheme.
  size_t scheme_end = url.find("://");
  int from = scheme_end == std::string_view::npos ? 1 : static_cast<int>(scheme_end) + 4;
  int host_at = find_text(url, url_host(url, false), from, false);
  int slash = find_text(url, "/", host_at == -1 ? from : host_at);
  if (slash == -1) return "/";
  return std::string(url.substr(static_cast<size_t>(slash) - 1));
}

}  // namespace net
