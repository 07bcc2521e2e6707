/*
 * Compares GBK names for a natural sort. Runs of digits compare by their numeric value, single
 * bytes compare after ASCII lowercasing, and multibyte characters compare by their raw bytes.
 * Positions move by whole characters or whole digit runs, so a digit inside a multibyte character
 * is never taken as a number.
 */
#include "text/natural_order.h"

#include "text/ascii.h"
#include "text/gbk.h"

namespace text {
namespace {

// A digit byte standing alone: never the second byte of a pair.
bool digit_at(std::string_view s, std::size_t i) {
  return i < s.size() && s[i] >= '0' && s[i] <= '9';
}

std::string_view digit_run(std::string_view s, std::size_t i) {
  std::size_t end = i;
  while (digit_at(s, end)) ++end;
  return s.substr(i, end - i);
}

// <0, 0, >0 as the numbers the two runs of digits write compare.
int compare_numbers(std::string_view a, std::string_view b) {
  while (a.size() > 1 && a[0] == '0') a.remove_prefix(1);
  while (b.size() > 1 && b[0] == '0') b.remove_prefix(1);
  // After leading zeros are removed (one digit is always kept), the longer run is the bigger
  // number. For example, "007" against "10" compares "7" with "10" and gives -1.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

}  // namespace

bool natural_less(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (digit_at(a, i) && digit_at(b, j)) {
      const std::string_view x = digit_run(a, i);
      const std::string_view y = digit_run(b, j);
      if (int c = compare_numbers(x, y)) return c < 0;
      i += x.size();
      j += y.size();
      continue;
    }
    const std::size_t n = char_length(a, i);
    const std::size_t m = char_length(b, j);
    const std::string_view x = a.substr(i, n);
    const std::string_view y = b.substr(j, m);
    if (n == 1 && m == 1) {
      const auto p = static_cast<unsigned char>(ascii_lower(x[0]));
      const auto q = static_cast<unsigned char>(ascii_lower(y[0]));
      if (p != q) return p < q;
    } else if (x != y) {
      return x < y;  // std::string_view compares bytes as unsigned
    }
    i += n;
    j += m;
  }
  // When one name runs out first it comes first, so the result is true only when b still has
  // characters left.
  if ((i < a.size()) != (j < b.size())) return j < b.size();
  // Names that match throughout, such as "a01" and "A1", fall back to plain byte order, which
  // keeps the order fixed.
  return a < b;
}

}  // namespace text
