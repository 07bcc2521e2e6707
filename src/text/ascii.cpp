/*
 * Case folding and case-blind comparison built on ascii_lower, so only A-Z change. is_web_url uses
 * the case-blind compare to test the start of a text for a scheme.
 */
#include "text/ascii.h"

namespace text {

std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  // Folding never changes a length, so texts of different sizes never match.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

bool is_web_url(std::string_view text) {
  const auto starts = [text](std::string_view scheme) {
    return text.size() >= scheme.size() &&
           equal_ignoring_case(text.substr(0, scheme.size()), scheme);
  };
  return starts("http://") || starts("https://");
}

}  // namespace text
