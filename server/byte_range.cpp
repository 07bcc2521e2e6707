#include "server/byte_range.h"
#include "text/ascii.h"

#include <optional>

namespace server {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A decimal number of at most 18 digits (no overflow); nullopt otherwise.
std::optional<std::int64_t> number(std::string_view s) {
  if (s.empty() || s.size() > 18) return std::nullopt;
  std::int64_t v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

RangeDecision decide_range(std::string_view header, std::int64_t size) {
  RangeDecision whole;
  header = trim(header);
  constexpr std::string_view kUnit = "bytes=";
  if (header.size() <= kUnit.size()) return whole;
  if (!text::equal_ignoring_case(header.substr(0, kUnit.size()), kUnit)) return whole;
  const std::string_view ranges = trim(header.substr(kUnit.size()));
  if (ranges.find(',') != std::string_view::npos) return whole;
  const size_t dash = ranges.find('-');
  if (dash == std::string_view::npos) return whole;
  const std::string_view a = trim(ranges.substr(0, dash));
  const std::string_view b = trim(ranges.substr(dash + 1));

  RangeDecision d;
  d.kind = RangeDecision::kPartial;
  if (a.empty()) {
    const auto suffix = number(b);
    if (!suffix) return whole;
    if (*suffix == 0 || size == 0) return {RangeDecision::kUnsatisfiable, 0, 0};
    d.length = *suffix < size ? *suffix : size;
    d.first = size - d.length;
    return d;
  }
  const auto first = number(a);
  if (!first) return whole;
  std::int64_t last = size - 1;
  if (!b.empty()) {
    const auto end = number(b);
    if (!end || *end < *first) return whole;
    if (*end < last) last = *end;
  }
  if (*first >= size) return {RangeDecision::kUnsatisfiable, 0, 0};
  d.first = *first;
  d.length = last - *first + 1;
  return d;
}

}  // namespace server
