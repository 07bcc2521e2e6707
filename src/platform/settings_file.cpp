/*
 * Reads and rewrites "key=value" lines, reading the whole file on every call. text returns the
 * trimmed rest after the first "=" of the first line whose trimmed key matches, and number parses
 * that text. set_text copies every line, replacing the first match or appending a new line, then
 * writes everything back.
 */
#include "platform/settings_file.h"

#include <charconv>
#include <vector>

#include "platform/environment.h"
#include "platform/files.h"

namespace platform {
namespace {

// Far more than any settings file needs; a larger file is not ours.
constexpr std::size_t kMaxBytes = 1 << 20;

// Drops spaces, tabs and carriage returns at both ends, so CRLF lines read like LF ones; an
// all-blank text gives an empty view.
std::string_view trim(std::string_view s) {
  const std::size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// A final newline adds no empty line: "a=1\n" gives one line, and empty content gives none.
std::vector<std::string_view> lines_of(std::string_view content) {
  std::vector<std::string_view> lines;
  while (!content.empty()) {
    const std::size_t end = content.find('\n');
    lines.push_back(content.substr(0, end));
    if (end == std::string_view::npos) break;
    content.remove_prefix(end + 1);
  }
  return lines;
}

// The key of a "key=value" line; empty for comments and other lines.
std::string_view key_of(std::string_view line) {
  const std::string_view t = trim(line);
  if (t.empty() || t.front() == '#') return {};
  const std::size_t eq = t.find('=');
  return eq == std::string_view::npos ? std::string_view() : trim(t.substr(0, eq));
}

}  // namespace

SettingsFile::SettingsFile(std::string path) : path_(std::move(path)) {}

SettingsFile SettingsFile::program_settings() {
  return SettingsFile(program_folder() + "/tunewell.conf");
}

std::optional<std::string> SettingsFile::text(std::string_view key) const {
  const std::optional<std::string> content = read_whole_file(path_, kMaxBytes);
  // An empty key is refused, since key_of gives empty for comments and blank lines, which would
  // otherwise match.
  if (!content || key.empty()) return std::nullopt;
  for (std::string_view line : lines_of(*content)) {
    if (key_of(line) != key) continue;
    // key_of matched, so the line holds "="; the value is everything after the first one, so "a =
    // b=c" gives "b=c".
    return std::string(trim(line.substr(line.find('=') + 1)));
  }
  return std::nullopt;
}

long long SettingsFile::number(std::string_view key, long long fallback, long long low,
                               long long high) const {
  const std::optional<std::string> value = text(key);
  if (!value) return fallback;
  long long n = 0;
  const char* end = value->data() + value->size();
  // from_chars accepts a leading "-" but no "+"; for "12x" it stops before "x", so at != end and
  // the fallback is returned.
  const auto [at, error] = std::from_chars(value->data(), end, n);
  if (error != std::errc() || at != end || n < low || n > high) return fallback;
  return n;
}

bool SettingsFile::set_text(std::string_view key, std::string_view value) {
  // Keys with blanks around them are refused because lookups compare trimmed keys, so such a key
  // could never be read back.
  if (key.empty() || key != trim(key) || key.find_first_of("=#\r\n") != std::string_view::npos ||
      value.find_first_of("\r\n") != std::string_view::npos)
    return false;
  const std::optional<std::string> content = read_whole_file(path_, kMaxBytes);
  const std::string line = std::string(key) + "=" + std::string(value);
  std::string out;
  bool found = false;
  if (content) {
    for (std::string_view old : lines_of(*content)) {
      // Only the first match is replaced; later duplicates, comments and other lines are copied
      // unchanged, each ended by "\n".
      if (!found && key_of(old) == key) {
        out += line;
        found = true;
      } else {
        out += old;
      }
      out += '\n';
    }
  }
  if (!found) out += line + "\n";
  return write_whole_file(path_, out);
}

bool SettingsFile::set_number(std::string_view key, long long value) {
  return set_text(key, std::to_string(value));
}

}  // namespace platform
