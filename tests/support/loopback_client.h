#pragma once
// A TCP connection to a server on 127.0.0.1 from a chosen loopback address
// (127.0.0.0/8), so that each client of a test or a load looks like a host of
// its own to the server's per-address rules.
#include <string>

namespace testing_support {

// The connected socket, or -1. `no_delay` sends each write at once (TCP_NODELAY).
int connect_to_loopback(int port, const std::string& source_address, bool no_delay = false);

}  // namespace testing_support
