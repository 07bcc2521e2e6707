#pragma once
// Tunewell's own pictures, drawn in code at any size: the picture-button
// images, the logo, the folder picture, the bar backgrounds and the icon.
#include <string>

namespace shell {

enum class Artwork {
  none,
  play,
  pause,
  previous,
  next,
  speaker,
  speaker_muted,
  magnifier,
  logo,
  folder,
  app_icon,
  cover_placeholder,  // what an empty singer picture shows
  top_bar,
  bottom_bar,
};

// The picture as PNG bytes, `size` pixels square (the icon is 256).
std::string artwork_png(Artwork art, int size);
// The program's icon at 256 pixels, drawn and encoded once per run.
const std::string& app_icon_png();

}  // namespace shell
