// Cookie texts a service sets, folded into the player's jar.
#include <string>

#include "fuzz_input.h"
#include "net/cookies.h"
#include "net/url_parts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto p = fuzz::parts(fuzz::as_text(data, size), 2);
  std::string jar(p[0]);
  std::string fresh(p[1]);
  net::merge_cookies(jar, fresh);
  net::cookie_name(p[1]);
  // URLs handed out by services.
  net::url_host(p[0], true);
  net::url_port(p[0]);
  net::url_path(p[1]);
  return 0;
}
