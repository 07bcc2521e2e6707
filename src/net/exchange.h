#pragma once
// The wire shape of net's requests, before what each kind adds.
#include <string_view>

#include "net/http_request.h"
#include "platform/internet.h"

namespace net {

// A GET of `url`: TLS when its scheme is "https" in any case, the host
// lower-cased, the port named or the scheme's, the path and query as
// written; the connect and idle time-outs of `limits`, no overall one.
platform::HttpExchange exchange_to(std::string_view url, const TimeOuts& limits);

// The plain HTTP/1.0 GET of files and pictures: the fixed agent, then only
// "Accept: */*".
platform::HttpExchange plain_get(std::string_view url, const TimeOuts& limits);

// A received line "Name: value" as a header (spaces round the value dropped);
// a line without a colon is all name.
Header header_of(std::string_view line);

// The final reply's headers of `transfer`, in the order they came.
Headers reply_headers(const platform::HttpTransfer& transfer);

}  // namespace net
