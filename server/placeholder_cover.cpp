/*
 * Draws the placeholder cover pixel by pixel and packs it into a PNG by hand.
 * placeholder_cover_png takes three colours from the seed's hue and paints a vertical gradient
 * with a dark disc, grooves, a sheen, a label and a centre hole. It then compresses the filtered
 * rows with zlib and wraps them in IHDR, IDAT and IEND chunks through put_chunk and put_u32.
 * Nothing is shared between calls, so the same seed and size always give the same bytes.
 */
#include "server/placeholder_cover.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace server {
namespace {

struct Rgb {
  double r, g, b;
};

// Hue, saturation and value to RGB, each channel 0 to 1. The hue's 60-degree sector decides which
// channel gets the chroma c, which gets x and which gets none, then m lifts all three. A hue of
// 400 acts as 40, which is sector 0.
Rgb from_hue(double hue, double saturation, double value) {
  const double h = std::fmod(hue, 360.0) / 60.0;
  const double c = value * saturation;
  const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
  const double m = value - c;
  Rgb p{0, 0, 0};
  switch (static_cast<int>(h)) {
    case 0:
      p = {c, x, 0};
      break;
    case 1:
      p = {x, c, 0};
      break;
    case 2:
      p = {0, c, x};
      break;
    case 3:
      p = {0, x, c};
      break;
    case 4:
      p = {x, 0, c};
      break;
    default:
      p = {c, 0, x};
      break;
  }
  return {p.r + m, p.g + m, p.b + m};
}

Rgb mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void put_u32(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

// The big-endian length counts the data only, not the type, while the CRC-32 covers type and data
// together.
void put_chunk(std::string& png, const char* type, const std::string& data) {
  put_u32(png, static_cast<std::uint32_t>(data.size()));
  const std::string typed = std::string(type, 4) + data;
  png += typed;
  put_u32(png, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                static_cast<uInt>(typed.size()))));
}

}  // namespace

std::string placeholder_cover_png(std::uint32_t seed, int size) {
  size = std::clamp(size, 16, 1024);
  // The product wraps modulo 2^32 before the remainder picks a hue from 0 to 359.
  const double hue = static_cast<double>((seed * 2654435761u) % 360u);
  const Rgb top = from_hue(hue, 0.55, 0.95);
  const Rgb bottom = from_hue(hue + 40, 0.75, 0.55);
  const Rgb label = from_hue(hue + 180, 0.6, 0.9);
  const Rgb vinyl{0.1, 0.1, 0.12};

  // One filter byte (0, none) before every row of RGB pixels.
  std::vector<unsigned char> raw;
  raw.reserve(static_cast<size_t>(size) * (size * 3 + 1));
  // Distances are divided by the side, so the discs scale with `size`. At 240 pixels the record
  // reaches 96 pixels out, the label 33.6 and the hole 4.8.
  const double centre = (size - 1) / 2.0;
  for (int y = 0; y < size; ++y) {
    raw.push_back(0);
    for (int x = 0; x < size; ++x) {
      const double d = std::hypot(x - centre, y - centre) / size;
      Rgb p = mix(top, bottom, static_cast<double>(y) / (size - 1));
      if (d < 0.40) {
        p = vinyl;
        // Faint grooves, and a sheen across one diagonal.
        if (static_cast<int>(d * size) % 4 == 0 && d > 0.16) p = mix(p, Rgb{1, 1, 1}, 0.06);
        const double sheen = std::fabs((x - centre) - (y - centre)) / size;
        if (sheen < 0.05) p = mix(p, Rgb{1, 1, 1}, 0.12 * (1 - sheen / 0.05));
      }
      // Later tests override earlier ones: the label covers the record's middle, and the hole
      // shows the background gradient again through the label.
      if (d < 0.14) p = label;
      if (d < 0.02) p = mix(top, bottom, static_cast<double>(y) / (size - 1));
      raw.push_back(static_cast<unsigned char>(std::clamp(p.r, 0.0, 1.0) * 255));
      raw.push_back(static_cast<unsigned char>(std::clamp(p.g, 0.0, 1.0) * 255));
      raw.push_back(static_cast<unsigned char>(std::clamp(p.b, 0.0, 1.0) * 255));
    }
  }
  // compressBound reserves the worst case, and compress2 then lowers packed_size to the bytes it
  // actually wrote.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, raw.data(),
            static_cast<uLong>(raw.size()), 6);
  packed.resize(packed_size);

  std::string header;
  put_u32(header, static_cast<std::uint32_t>(size));
  put_u32(header, static_cast<std::uint32_t>(size));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace

  std::string png("\x89PNG\r\n\x1a\n", 8);
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", packed);
  put_chunk(png, "IEND", "");
  return png;
}

}  // namespace server
