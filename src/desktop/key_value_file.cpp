/*
 * Turns a list of key/value pairs into newline-separated "key=value" text and back again. Values
 * are escaped so that a backslash, tab, line feed or carriage return inside one cannot break its
 * line. Lookups scan the pairs in order, so a repeated key gives its first value or all of its
 * values.
 */
#include "desktop/key_value_file.h"

#include <charconv>

namespace desktop {
namespace {

std::string escaped(std::string_view value) {
  std::string out;
  for (char c : value) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

std::string unescaped(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash as the very last character has nothing after it to escape, so it is kept as it
    // stands.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char next = value[++i];
    // Any other escaped character stands for itself, so a doubled backslash becomes one backslash.
    out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return out;
}

}  // namespace

std::string format_key_values(const KeyValues& entries) {
  std::string text;
  for (const auto& [key, value] : entries) text += key + "=" + escaped(value) + "\n";
  return text;
}

KeyValues parse_key_values(std::string_view text) {
  KeyValues entries;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Only the first "=" splits the line, so a value may contain "=": "a=b=c" gives key "a" and
    // value "b=c".
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    entries.emplace_back(std::string(line.substr(0, eq)), unescaped(line.substr(eq + 1)));
  }
  return entries;
}

std::string value_of(const KeyValues& entries, std::string_view key, std::string fallback) {
  for (const auto& [k, v] : entries)
    if (k == key) return v;
  return fallback;
}

std::vector<std::string> values_of(const KeyValues& entries, std::string_view key) {
  std::vector<std::string> values;
  for (const auto& [k, v] : entries)
    if (k == key) values.push_back(v);
  return values;
}

long long number_of(const KeyValues& entries, std::string_view key, long long fallback) {
  const std::string text = value_of(entries, key);
  long long n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The whole text must be the number: "42" gives 42, while "42 ", "+42", an empty or missing
  // value, or one beyond the range of long long gives the fallback.
  return ec == std::errc() && end == text.data() + text.size() && !text.empty() ? n : fallback;
}

}  // namespace desktop
