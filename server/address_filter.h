#pragma once
// Which client addresses may use the service: a list of address ranges
// ("192.168.0.0/16", "10.1.2.3", "fd00::/8"), IPv4 and IPv6. IPv4 clients that
// reach an IPv6 socket as "::ffff:a.b.c.d" are matched as IPv4.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct sockaddr;

namespace server {

class AddressFilter {
 public:
  // Adds the comma-separated ranges of `text`. False, with nothing added, when
  // any of them is not an address or has a bad prefix length.
  bool add(std::string_view text);
  bool empty() const { return ranges_.empty(); }

  // The ranges a service on `listen_host` allows by default: loopback only when it
  // listens on a loopback address, else loopback and the private and link-local
  // ranges.
  static AddressFilter defaults_for(const std::string& listen_host);

  bool allows(const sockaddr* address) const;
  // The same for an address in text form; false when it is not an address.
  bool allows(std::string_view address) const;

 private:
  struct Range {
    std::array<std::uint8_t, 16> bytes{};  // IPv4 as ::ffff:a.b.c.d
    int prefix = 128;
  };
  bool matches(const std::array<std::uint8_t, 16>& address) const;
  std::vector<Range> ranges_;
};

}  // namespace server
