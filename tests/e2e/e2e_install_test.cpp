// Desktop integration: `cmake --install` puts the two programs, the desktop
// entry and the application icon where the desktop looks for them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "desktop.h"
#include "support/temp_dir.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;

// Width and height from a PNG's header chunk; {0, 0} when it is not a PNG.
std::pair<int, int> png_size(const std::string& bytes) {
  // Fewer than 24 bytes cannot reach the height field, so short input counts as not a PNG; width
  // sits at offset 16 and height at 20, right after the eight-byte signature and the IHDR chunk's
  // length and type.
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
  const auto be32 = [&](std::size_t at) {
    int v = 0;
    // Big-endian: bytes 00 00 01 00 give ((0*256+0)*256+1)*256+0 = 256.
    for (std::size_t i = 0; i < 4; ++i) v = v * 256 + static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}

TEST(InstallTest, PutsProgramsDesktopEntryAndIconsInTheStandardPlaces) {
  testing_support::TempDir prefix;
  std::string out;
  // Installs the build into a fresh temporary prefix; stderr joins `out` so a failure shows
  // cmake's message.
  ASSERT_EQ(run_command(shell_word(CMAKE_COMMAND) + " --install " + shell_word(BUILD_DIR) +
                            " --prefix " + shell_word(prefix.str()) + " 2>&1",
                        &out, 60s),
            0)
      << out;
  const fs::path root = prefix.path();
  for (const char* program : {"bin/tunewell", "bin/tunewell-catalogue"}) {
    const fs::path file = root / program;
    ASSERT_TRUE(fs::exists(file)) << program << " is not installed";
    EXPECT_NE(fs::status(file).permissions() & fs::perms::owner_exec, fs::perms::none) << program;
  }

  const fs::path entry = root / "share/applications/tunewell.desktop";
  const std::string text = read_file(entry);
  ASSERT_FALSE(text.empty()) << entry << " is not installed";
  // rfind from position 0 only matches at the start, so the group header must be the first line.
  EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u) << text;
  // Each key is wrapped in newlines so it matches a whole line, never a prefix like
  // "Name=TunewellX".
  for (const char* line : {"\nType=Application\n", "\nName=Tunewell\n", "\nExec=tunewell\n",
                           "\nIcon=tunewell\n", "\nTerminal=false\n"})
    EXPECT_NE(text.find(line), std::string::npos) << "missing " << line << " in\n" << text;
  // The validator is optional; hosts without it skip only this check.
  if (run_command("command -v desktop-file-validate") == 0) {
    EXPECT_EQ(run_command("desktop-file-validate " + shell_word(entry.string()) + " 2>&1", &out), 0)
        << out;
  }

  for (const int size : {32, 48, 64, 128, 256}) {
    const std::string s = std::to_string(size);
    const fs::path icon = root / ("share/icons/hicolor/" + s + "x" + s + "/apps/tunewell.png");
    // A missing or non-PNG file reads as {0, 0} and fails against {size, size}.
    EXPECT_EQ(png_size(read_file(icon)), std::make_pair(size, size)) << icon;
  }
}

}  // namespace
}  // namespace e2e
