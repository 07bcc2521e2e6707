#pragma once
// The "Range" request header against a file of known size, as the media
// players that stream from the catalogue use it: one range per request.
#include <cstdint>
#include <string_view>

namespace server {

struct RangeDecision {
  enum Kind {
    kWhole,          // no usable range: send the whole file (200)
    kPartial,        // send `length` bytes from `first` (206)
    kUnsatisfiable,  // the range starts past the end (416)
  };
  Kind kind = kWhole;
  std::int64_t first = 0;
  std::int64_t length = 0;
};

// Understands "bytes=a-b", "bytes=a-" and "bytes=-n" (the unit in any case).
// Ranges that cannot be parsed, other units, several ranges, and an end before
// the start are ignored (the whole file is sent), as HTTP allows; an end past
// the file, however many digits it has, is cut to it; a start past the end is
// unsatisfiable.
RangeDecision decide_range(std::string_view header, std::int64_t size);

}  // namespace server
