#pragma once
// Taking a URL apart the way the request routine addresses a server. The URL
// text is ASCII in practice; "http://" is assumed when no scheme is given.
#include <string>
#include <string_view>

namespace net {

// The lower-cased host, with its ":port" unless `keep_port` is false.
std::string url_host(std::string_view url, bool keep_port = false);
// The explicit port, else 443 for "https" URLs and 80 otherwise. A port that
// is not a number gives 0.
int url_port(std::string_view url);
// From the first "/" after the host to the end (query included), else "/".
std::string url_path(std::string_view url);

}  // namespace net
