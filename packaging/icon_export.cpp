// Writes the application icon, as the program draws it, for the desktop's icon
// theme: DIR/SIZE/tunewell.png for each SIZE given.
//
//   tunewell-icon DIR SIZE...
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/artwork.h"

// All sizes are checked before anything is written, so a bad argument leaves the directory
// untouched.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s DIR SIZE...\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::vector<int> sizes;
  for (int i = 2; i < argc; ++i) {
    // atoi gives 0 for text that is not a number, and the range check then rejects it.
    const int size = std::atoi(argv[i]);
    if (size < 16 || size > 1024) {
      std::fprintf(stderr, "%s: size %s is not between 16 and 1024\n", argv[0], argv[i]);
      return 2;
    }
    sizes.push_back(size);
  }
  // Qt sees only the program name, so DIR and the sizes are never taken as Qt options; qt_argc
  // must outlive app, because QGuiApplication keeps a reference to it.
  int qt_argc = 1;
  QGuiApplication app(qt_argc, argv);
  for (const int size : sizes) {
    const std::filesystem::path file = dir / std::to_string(size) / "tunewell.png";
    std::error_code ec;
    // Errors here are not checked; a folder that cannot be made shows up as a failed write below.
    std::filesystem::create_directories(file.parent_path(), ec);
    const std::string png = shell::artwork_png(shell::Artwork::app_icon, size);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    // An empty PNG also counts as a failure. The program stops at the first failing size, and
    // files already written stay.
    if (png.empty() || !out) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], file.c_str());
      return 1;
    }
  }
  return 0;
}
