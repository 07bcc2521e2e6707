// --allow address ranges and client addresses in text form.
#include "fuzz_input.h"
#include "server/address_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto p = fuzz::parts(fuzz::as_text(data, size), 2);
  server::AddressFilter filter;
  filter.add(p[0]);
  filter.allows(p[1]);
  server::AddressFilter::defaults_for(std::string(p[1])).allows(p[0]);
  return 0;
}
