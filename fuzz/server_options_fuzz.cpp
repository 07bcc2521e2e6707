// The service's command line: any arguments parse without a fault, and what
// parses gives a usable state path and address ranges.
// Input: the arguments, separated by "\n" (at most 32).
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "server/address_filter.h"
#include "server/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::as_text(data, size);
  std::vector<std::string> args = {"tunewell-catalogue"};
  while (!text.empty() && args.size() < 33) {
    const size_t end = text.find('\n');
    args.emplace_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  server::Options options;
  std::string error;
  if (!server::parse_options(static_cast<int>(argv.size()), argv.data(), options, error)) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  if (options.help || options.version) return 0;
  if (options.music.empty() || options.port < 0 || options.port > 65535) std::abort();
  if (options.per_address < 1 || options.header_seconds < 1) std::abort();
  server::AddressFilter allowed;
  if (!options.allow.empty() && !allowed.add(options.allow)) std::abort();
  server::AddressFilter::defaults_for(options.host).allows(std::string_view(options.host));
  if (server::default_state_file(options.music).empty()) std::abort();
  return 0;
}
