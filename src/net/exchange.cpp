/*
 * Builds the platform::HttpExchange that net's requests start from, and turns received header
 * lines back into name and value pairs: exchange_to fills the target and time-outs, plain_get adds
 * the HTTP/1.0 download shape, and reply_headers runs header_of over each line the transfer
 * reports.
 */
#include "net/exchange.h"

#include "net/url_parts.h"
#include "text/ascii.h"

namespace net {

Header header_of(std::string_view line) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return {std::string(line), ""};
  std::string_view value = line.substr(colon + 1);
  const size_t first = value.find_first_not_of(" \t");
  value = first == std::string_view::npos ? "" : value.substr(first);
  // On an all-blank value find_last_not_of gives npos, and npos + 1 wraps to 0: "Host:  a.b \t"
  // gives "Host" and "a.b".
  value = value.substr(0, value.find_last_not_of(" \t") + 1);
  return {std::string(line.substr(0, colon)), std::string(value)};
}

platform::HttpExchange exchange_to(std::string_view url, const TimeOuts& limits) {
  platform::HttpExchange x;
  x.secure = text::ascii_lowercase(url.substr(0, 5)) == "https";
  x.host = url_host(url);
  x.port = url_port(url);
  x.target = url_path(url);
  x.connect_time_out = limits.connect;
  x.idle_time_out = limits.idle;
  return x;
}

platform::HttpExchange plain_get(std::string_view url, const TimeOuts& limits) {
  platform::HttpExchange x = exchange_to(url, limits);
  x.http10 = true;
  x.agent = kFixedUserAgent;
  x.headers = {{"Accept", "*/*"}};
  return x;
}

Headers reply_headers(const platform::HttpTransfer& transfer) {
  Headers headers;
  for (const std::string& line : transfer.header_lines()) headers.push_back(header_of(line));
  return headers;
}

}  // namespace net
