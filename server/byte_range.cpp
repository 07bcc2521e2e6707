#include "server/byte_range.h"
#include "text/ascii.h"

#include <limits>
#include <optional>

namespace server {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Digits only; a number too large for 64 bits saturates, since a position past
// any file means the same as the largest one.
std::optional<std::int64_t> number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::int64_t v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    v = v > (kMax - digit) / 10 ? kMax : v * 10 + digit;
  }
  return v;
}

}  // namespace

RangeDecision decide_range(std::string_view header, std::int64_t size) {
  const RangeDecision whole;
  header = trim(header);
  // The unit is case-insensitive; no space may stand around "=" or inside a range.
  constexpr std::string_view kUnit = "bytes=";
  if (header.size() <= kUnit.size()) return whole;
  if (!text::equal_ignoring_case(header.substr(0, kUnit.size()), kUnit)) return whole;
  const std::string_view range = header.substr(kUnit.size());
  if (range.find(',') != std::string_view::npos) return whole;
  const size_t dash = range.find('-');
  if (dash == std::string_view::npos) return whole;
  const std::string_view a = range.substr(0, dash);
  const std::string_view b = range.substr(dash + 1);

  const RangeDecision unsatisfiable{RangeDecision::kUnsatisfiable, 0, 0};
  RangeDecision d;
  d.kind = RangeDecision::kPartial;
  if (a.empty()) {
    const auto suffix = number(b);
    if (!suffix) return whole;
    if (*suffix == 0 || size == 0) return unsatisfiable;
    d.length = *suffix < size ? *suffix : size;
    d.first = size - d.length;
    return d;
  }
  const auto first = number(a);
  if (!first) return whole;
  std::int64_t last = kMax;
  if (!b.empty()) {
    const auto end = number(b);
    // A range that ends before it starts is invalid, and an invalid range is ignored.
    if (!end || *end < *first) return whole;
    last = *end;
  }
  if (*first >= size) return unsatisfiable;
  if (last > size - 1) last = size - 1;
  d.first = *first;
  d.length = last - *first + 1;
  return d;
}

}  // namespace server
