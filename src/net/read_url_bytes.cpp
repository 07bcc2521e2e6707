/*
 * Downloads a URL's whole body using the program's time-outs. It gives an empty string for an
 * empty URL, a transfer that does not begin, a body over `limit`, a failed read or a status of 400
 * or above.
 */
#include "net/exchange.h"
#include "net/http_request.h"

namespace net {

std::string read_url_bytes(const std::string& url, std::size_t limit) {
  if (url.empty()) return {};
  const TimeOuts limits = time_outs();
  platform::HttpExchange x = plain_get(url, limits);
  x.total_time_out = limits.total;
  platform::HttpTransfer transfer(std::move(x));
  if (!transfer.begin()) return {};
  std::string body;
  const Failure failure = transfer.read_each([&body, limit](std::string_view piece) {
    // Compares `piece` with the room left rather than adding sizes, which cannot overflow because
    // `body` never grows past `limit`. For example, limit 10, body 8 and piece 3 give 3 > 2, so
    // too_large.
    if (piece.size() > limit - body.size()) return Failure::too_large;
    body.append(piece);
    return Failure::none;
  });
  // An error page is not the file that was asked for.
  return failure == Failure::none && transfer.status() < 400 ? body : std::string();
}

}  // namespace net
