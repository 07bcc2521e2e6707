#pragma once
// Helpers shared by the fuzz targets: cutting one input into several texts.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The input cut at every "\x01" into at most `count` parts (the last takes the
// rest); missing parts are empty.
inline std::vector<std::string_view> parts(std::string_view text, std::size_t count) {
  std::vector<std::string_view> out;
  while (out.size() + 1 < count) {
    const std::size_t cut = text.find('\x01');
    if (cut == std::string_view::npos) break;
    out.push_back(text.substr(0, cut));
    text.remove_prefix(cut + 1);
  }
  out.push_back(text);
  out.resize(count);
  return out;
}

// A number from the front of `text` (up to eight bytes, consumed).
inline std::uint64_t take_number(std::string_view& text) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8 && !text.empty(); ++i) {
    v = v << 8 | static_cast<unsigned char>(text.front());
    text.remove_prefix(1);
  }
  return v;
}

}  // namespace fuzz
