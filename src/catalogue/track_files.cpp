#include "catalogue/track_files.h"

#include <vector>

#include "text/gbk.h"

namespace catalogue {
namespace {

// The longest file name the disk takes, in bytes of its UTF-8 form.
constexpr std::size_t kMaxNameBytes = 255;

bool is_lead_byte(unsigned char c) {
  return c >= 0x80;
}

// A byte that can follow a lead byte: GBK trail bytes, and the digits of
// four-byte GB18030. Anything else ("/", NUL, control bytes) is its own character.
bool is_trail_byte(unsigned char c) {
  return (c >= 0x40 && c <= 0xFE && c != 0x7F) || (c >= '0' && c <= '9');
}

// Bytes of the character at `i`: 1, 2, or 4 for a four-byte GB18030 sequence
// (two pairs whose second bytes are digits).
std::size_t char_length(std::string_view s, std::size_t i) {
  if (!is_lead_byte(static_cast<unsigned char>(s[i])) || i + 1 >= s.size() ||
      !is_trail_byte(static_cast<unsigned char>(s[i + 1])))
    return 1;
  const auto digit = [&](std::size_t k) { return s[k] >= '0' && s[k] <= '9'; };
  if (digit(i + 1) && i + 3 < s.size() && is_lead_byte(static_cast<unsigned char>(s[i + 2])) &&
      digit(i + 3))
    return 4;
  return 2;
}

}  // namespace

std::string safe_name_part(std::string_view part) {
  std::string out;
  out.reserve(part.size());
  for (std::size_t i = 0; i < part.size(); ++i) {
    const auto c = static_cast<unsigned char>(part[i]);
    if (is_lead_byte(c) && i + 1 < part.size() &&
        is_trail_byte(static_cast<unsigned char>(part[i + 1]))) {
      out += part.substr(i, 2);
      ++i;
    } else if (c == '/' || c < 0x20 || c == 0x7F) {
      out += '_';
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string track_file_name(std::string_view song, std::string_view singer,
                            std::string_view extension) {
  const std::string stem = safe_name_part(song) + " - " + safe_name_part(singer);
  const std::string ext = safe_name_part(extension);
  const std::size_t ext_bytes = text::gbk_to_utf8(ext).size();
  const std::size_t budget = ext_bytes < kMaxNameBytes ? kMaxNameBytes - ext_bytes : 0;
  // Keep whole characters while their UTF-8 form still fits; stops early on a
  // hostile, very long name.
  std::size_t used = 0;
  std::vector<std::size_t> ends = {0};
  for (std::size_t i = 0; i < stem.size();) {
    const std::size_t len = char_length(stem, i);
    used += text::gbk_to_utf8(std::string_view(stem).substr(i, len)).size();
    if (used > budget) break;
    i += len;
    ends.push_back(i);
  }
  // Invalid bytes may convert differently as a whole than one by one: make
  // sure of the whole.
  std::string name = stem.substr(0, ends.back()) + ext;
  while (ends.size() > 1 && text::gbk_to_utf8(name).size() > kMaxNameBytes) {
    ends.pop_back();
    name = stem.substr(0, ends.back()) + ext;
  }
  return name;
}

std::string path_in_folder(std::string_view folder, std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos)
    return {};
  std::string path(folder);
  path += '/';
  path += name;
  return path;
}

}  // namespace catalogue
