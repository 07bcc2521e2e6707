/*
 * Merges cookie jars held as ';'-separated text: both inputs lose their spaces and are split into
 * entries, the new entries go first, an old one follows only when no new entry has its name, and
 * entries ending "=deleted" are left out when the jar is joined with "; ".
 */
#include "net/cookies.h"

#include <algorithm>
#include <vector>

#include "net/text_encoding.h"

namespace net {
namespace {

// Empty pieces between separators stay; a trailing empty piece is dropped.
std::vector<std::string> split_entries(const std::string& text) {
  std::vector<std::string> pieces;
  size_t from = 0;
  // For "a;;b;": "a" (from 0 to 1), "" (from 2 to 2), "b" (from 3 to 4); then from is 5, the size,
  // so no piece is made after the last ';'.
  while (from < text.size()) {
    size_t at = text.find(';', from);
    if (at == std::string::npos) at = text.size();
    pieces.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  return pieces;
}

bool is_deleted(const std::string& entry) {
  // A plain suffix test: "deleted" alone is shorter than the mark and does not count.
  static constexpr std::string_view mark = "=deleted";
  return entry.size() >= mark.size() &&
         entry.compare(entry.size() - mark.size(), mark.size(), mark) == 0;
}

}  // namespace

std::string cookie_name(std::string_view entry) {
  size_t eq = entry.find('=');
  return trim_spaces(eq == std::string_view::npos ? entry : entry.substr(0, eq));
}

std::string merge_cookies(std::string& old_jar, std::string& new_cookies) {
  old_jar = remove_spaces(old_jar);
  new_cookies = remove_spaces(new_cookies);
  // New entries come first, so they win; several new entries with one name all stay.
  std::vector<std::string> merged = split_entries(new_cookies);
  for (std::string& entry : split_entries(old_jar)) {
    std::string name = cookie_name(entry);
    bool known = std::any_of(merged.begin(), merged.end(),
                             [&](const std::string& e) { return cookie_name(e) == name; });
    // An old name repeated in the old jar keeps only its first entry, since that one is then found
    // in `merged`.
    if (!known) merged.push_back(std::move(entry));
  }
  std::string jar;
  for (const std::string& entry : merged) {
    // A new "a=deleted" has already hidden the old "a": old "a=1;b=2" with new "a=deleted" gives
    // "b=2".
    if (is_deleted(entry)) continue;
    jar += entry;
    jar += "; ";
  }
  // Drops the last "; "; an empty merge stays "".
  if (!jar.empty()) jar.resize(jar.size() - 2);
  old_jar = jar;
  return jar;
}

}  // namespace net
