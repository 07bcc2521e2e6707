// Reply header lines as a server sends them: each reads as a name and a
// value, and the cookies, the redirect target and any header's value are
// read from them without harm. Input: header lines, then "\x01" and the
// cookie jar that was sent.
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "net/exchange.h"
#include "net/http_request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto p = fuzz::parts(fuzz::as_text(data, size), 2);
  net::Result reply;
  std::string_view lines = p[0];
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    const net::Header header = net::header_of(lines.substr(0, end));
    if (header.name.find(':') != std::string::npos) std::abort();
    reply.headers.push_back(header);
    if (end == std::string_view::npos) break;
    lines.remove_prefix(end + 1);
  }
  reply.set_cookies();
  reply.cookies_after(std::string(p[1]));
  reply.location();
  reply.header("Content-Length");
  return 0;
}
