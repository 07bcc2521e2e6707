/*
 * Percent-decodes request targets into a path and query pairs, finds headers by name in any case
 * and query values by exact name, and makes HttpReply a move-only owner of an open file
 * descriptor. A move closes any descriptor the destination held and takes the source's through
 * release_file. This leaves the source holding none, so its destructor does not close it again.
 */
#include "server/http_message.h"

#include "text/ascii.h"

#include <unistd.h>

namespace server {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// plus_is_space is true only for query parts; a '+' in the path stays '+'.
std::string decode(std::string_view s, bool plus_is_space) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // A '%' needs two hex digits after it: "%41" gives 4 * 16 + 1 = 65, 'A', while "%4" or "%zz"
    // are copied as they stand.
    if (s[i] == '%' && i + 2 < s.size() && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2]));
      i += 2;
    } else if (plus_is_space && s[i] == '+') {
      out += ' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return text::equal_ignoring_case(a, b);
}

std::string HttpRequest::header(std::string_view name, size_t index) const {
  for (const auto& [key, value] : headers) {
    // index is counted down only on matching names, so index 1 returns the second header with that
    // name.
    if (equals_ignoring_case(key, name) && index-- == 0) return value;
  }
  return {};
}

size_t HttpRequest::header_count(std::string_view name) const {
  size_t count = 0;
  for (const auto& entry : headers) count += equals_ignoring_case(entry.first, name) ? 1 : 0;
  return count;
}

std::string HttpRequest::param(std::string_view name) const {
  for (const auto& [key, value] : query) {
    // The name is compared exactly, case included, and the first match wins.
    if (key == name) return value;
  }
  return {};
}

void parse_target(std::string_view target, std::string& path, NameValues& query) {
  // The query is cleared and the path overwritten, so nothing of an earlier target remains.
  query.clear();
  const size_t mark = target.find('?');
  path = decode(target.substr(0, mark), false);
  if (mark == std::string_view::npos) return;
  std::string_view rest = target.substr(mark + 1);
  // A fragment is cut only from the query part.
  if (const size_t hash = rest.find('#'); hash != std::string_view::npos)
    rest = rest.substr(0, hash);
  while (!rest.empty()) {
    const size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    // Empty pairs, as from "&&", are skipped; both "a" and "a=" give an empty value.
    if (pair.empty()) continue;
    const size_t eq = pair.find('=');
    query.emplace_back(decode(pair.substr(0, eq), true), eq == std::string_view::npos
                                                             ? std::string()
                                                             : decode(pair.substr(eq + 1), true));
  }
}

// The members start at their defaults (file_fd -1), so the assignment has no descriptor to close.
HttpReply::HttpReply(HttpReply&& other) noexcept {
  *this = std::move(other);
}

HttpReply& HttpReply::operator=(HttpReply&& other) noexcept {
  // Without this check, a self-move would close its own descriptor and then take it back from
  // itself.
  if (this == &other) return *this;
  if (file_fd >= 0) ::close(file_fd);
  status = other.status;
  content_type = std::move(other.content_type);
  body = std::move(other.body);
  headers = std::move(other.headers);
  // release_file leaves other.file_fd at -1, so the source's destructor does not close the
  // descriptor now owned here.
  file_fd = other.release_file();
  file_offset = other.file_offset;
  file_length = other.file_length;
  return *this;
}

HttpReply::~HttpReply() {
  if (file_fd >= 0) ::close(file_fd);
}

int HttpReply::release_file() {
  const int fd = file_fd;
  file_fd = -1;
  return fd;
}

}  // namespace server
