#include "net/url_parts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using std::string;

TEST(UrlParts, TakeTheUrlApart) {
  struct Case {
    string url;
    string host;
    string host_with_port;
    int port;
    string path;
  } cases[] = {
      {"http://Example.COM/Path?q=A", "example.com", "example.com", 80, "/Path?q=A"},
      {"https://LocalHost:8443/a/b?x=Y", "localhost", "localhost:8443", 8443, "/a/b?x=Y"},
      {"HTTPS://Host/x", "host", "host", 443, "/x"},
      {"https://h.example", "h.example", "h.example", 443, "/"},
      {"http://h.example:81", "h.example", "h.example:81", 81, "/"},
      // A query straight after the host: "/" is requested and the query is lost.
      {"http://h.example?x=1", "h.example", "h.example", 80, "/"},
      {"http://h.example:8080?x=1", "h.example", "h.example:8080", 8080, "/"},
      {"example.com/x", "example.com", "example.com", 80, "/x"},
      // A host that also occurs inside the scheme is found after it.
      {"http://t/x", "t", "t", 80, "/x"},
      {"http://h:abc/", "h", "h:abc", 0, "/"},
      {"http://h:99999/", "h", "h:99999", 0, "/"},
      {"", "", "", 80, "/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(net::url_host(c.url), c.host) << c.url;
    EXPECT_EQ(net::url_host(c.url, true), c.host_with_port) << c.url;
    EXPECT_EQ(net::url_port(c.url), c.port) << c.url;
    EXPECT_EQ(net::url_path(c.url), c.path) << c.url;
  }
}

}  // namespace
