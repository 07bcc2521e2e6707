/*
 * Address ranges are kept in 16-byte form, with IPv4 stored as ::ffff:a.b.c.d and its prefix
 * raised by 96. One bitwise prefix comparison in matches then serves both families. add and the
 * text overload of allows both go through parse_address. defaults_for builds the loopback ranges
 * and adds the private ones unless the listen host is itself loopback. The sockaddr overload of
 * allows converts the address the same way before matching.
 */
#include "server/address_filter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <charconv>
#include <cstring>
#include <optional>

namespace server {
namespace {

using Bytes = std::array<std::uint8_t, 16>;

// The first ten bytes stay zero and bytes 10 and 11 are 0xFF, which is the IPv4-mapped prefix; the
// four address bytes go into bytes 12 to 15.
Bytes mapped_v4(const void* four) {
  Bytes b{};
  b[10] = b[11] = 0xFF;
  std::memcpy(b.data() + 12, four, 4);
  return b;
}

// An address in text form, and whether it was IPv4.
std::optional<std::pair<Bytes, bool>> parse_address(const std::string& text) {
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return std::pair{mapped_v4(&v4), true};
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
    Bytes b{};
    std::memcpy(b.data(), &v6, 16);
    return std::pair{b, false};
  }
  return std::nullopt;
}

}  // namespace

bool AddressFilter::add(std::string_view text) {
  std::vector<Range> added;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (item.empty()) continue;
    const size_t slash = item.find('/');
    const auto address = parse_address(std::string(item.substr(0, slash)));
    // Ranges are gathered in `added` first, so a refusal here leaves ranges_ as it was.
    if (!address) return false;
    Range r;
    r.bytes = address->first;
    const int width = address->second ? 32 : 128;
    int prefix = width;
    if (slash != std::string_view::npos) {
      const std::string_view digits = item.substr(slash + 1);
      // from_chars takes a leading '-', which the prefix < 0 test then rejects; the end check
      // rejects trailing text such as "8x".
      const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), prefix);
      if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
          prefix < 0 || prefix > width) {
        return false;
      }
    }
    r.prefix = prefix + (128 - width);
    added.push_back(r);
  }
  if (added.empty()) return false;
  ranges_.insert(ranges_.end(), added.begin(), added.end());
  return true;
}

AddressFilter AddressFilter::defaults_for(const std::string& listen_host) {
  AddressFilter f;
  f.add("127.0.0.0/8,::1/128");
  const auto listen = parse_address(listen_host);
  if (listen_host == "localhost" || (listen && f.matches(listen->first))) return f;
  f.add("10.0.0.0/8,172.16.0.0/12,192.168.0.0/16,169.254.0.0/16,fc00::/7,fe80::/10");
  return f;
}

bool AddressFilter::matches(const Bytes& address) const {
  for (const auto& r : ranges_) {
    int bits = r.prefix;
    bool same = true;
    for (size_t i = 0; same && bits > 0; ++i, bits -= 8) {
      // The mask for a partial byte keeps its top `bits` bits: with 3 bits left, 0xFF << 5 is
      // 0xE0. A prefix of 0 compares nothing and matches every address.
      const std::uint8_t mask = bits >= 8 ? 0xFF : static_cast<std::uint8_t>(0xFF << (8 - bits));
      same = (address[i] & mask) == (r.bytes[i] & mask);
    }
    if (same) return true;
  }
  return false;
}

bool AddressFilter::allows(const sockaddr* address) const {
  if (!address) return false;
  if (address->sa_family == AF_INET) {
    // An IPv4 client on an IPv6 socket arrives as AF_INET6 with mapped bytes, which match the same
    // ranges as this branch.
    return matches(mapped_v4(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr));
  }
  if (address->sa_family == AF_INET6) {
    Bytes b{};
    std::memcpy(b.data(), &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, 16);
    return matches(b);
  }
  return false;
}

bool AddressFilter::allows(std::string_view address) const {
  const auto parsed = parse_address(std::string(address));
  return parsed && matches(parsed->first);
}

}  // namespace server
