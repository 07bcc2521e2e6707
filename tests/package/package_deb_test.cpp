// The Debian packages as `scripts/package` makes them (CPack from the build
// tree): their contents, their control fields, stripped programs, and what
// lintian, appstreamcli, desktop-file-validate and systemd think of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "package_support.h"
#include "support/temp_dir.h"

namespace package_test {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempDir;

class DebianPackages : public testing::Test {
 protected:
  // CPack runs once, into a temporary folder; each package is unpacked beside it.
  static void SetUpTestSuite() {
    out_ = std::make_unique<TempDir>();
    if (!have_tool("dpkg-deb") || !have_tool("dpkg-shlibdeps")) return;
    std::string log;
    cpack_status_ = run_command(shell_word(CPACK_COMMAND) + " -G DEB --config " +
                                    shell_word(std::string(BUILD_DIR) + "/CPackConfig.cmake") +
                                    " -B " + shell_word(out_->str()) + " 2>&1",
                                &log, e2e::Millis(240000));
    cpack_output_ = log;
    for (const char* package : {"tunewell", "tunewell-catalogue"})
      run_command("mkdir -p " + shell_word(unpacked(package).string()) + " && " + "dpkg-deb -x " +
                  shell_word(deb(package).string()) + " " + shell_word(unpacked(package).string()));
  }
  static void TearDownTestSuite() { out_.reset(); }
  void SetUp() override {
    REQUIRE_TOOL("dpkg-deb");
    REQUIRE_TOOL("dpkg-shlibdeps");
    ASSERT_EQ(cpack_status_, 0) << cpack_output_;
  }

  static fs::path deb(const std::string& package) {
    return out_->path() / (package + "_" + TUNEWELL_VERSION + "_amd64.deb");
  }
  static fs::path unpacked(const std::string& package) { return out_->path() / "root" / package; }
  static std::string field(const std::string& package, const std::string& name) {
    std::string out;
    run_command("dpkg-deb -f " + shell_word(deb(package).string()) + " " + name, &out);
    return out;
  }

  static inline std::unique_ptr<TempDir> out_;
  static inline int cpack_status_ = -1;
  static inline std::string cpack_output_;
};

TEST_F(DebianPackages, HoldTheirFiles) {
  struct Case {
    const char* package;
    std::vector<const char*> files;
  };
  const Case cases[] = {
      {"tunewell",
       {"./usr/bin/tunewell", "./usr/share/applications/tunewell.desktop",
        "./usr/share/metainfo/org.tunewell.Tunewell.metainfo.xml",
        "./usr/share/icons/hicolor/16x16/apps/tunewell.png",
        "./usr/share/icons/hicolor/22x22/apps/tunewell.png",
        "./usr/share/icons/hicolor/24x24/apps/tunewell.png",
        "./usr/share/icons/hicolor/32x32/apps/tunewell.png",
        "./usr/share/icons/hicolor/48x48/apps/tunewell.png",
        "./usr/share/icons/hicolor/64x64/apps/tunewell.png",
        "./usr/share/icons/hicolor/128x128/apps/tunewell.png",
        "./usr/share/icons/hicolor/256x256/apps/tunewell.png",
        "./usr/share/icons/hicolor/scalable/apps/tunewell.svg",
        "./usr/share/man/man1/tunewell.1.gz", "./usr/share/doc/tunewell/copyright",
        "./usr/share/doc/tunewell/changelog.gz"}},
      {"tunewell-catalogue",
       {"./usr/bin/tunewell-catalogue", "./usr/lib/systemd/user/tunewell-catalogue.service",
        "./usr/share/man/man1/tunewell-catalogue.1.gz",
        "./usr/share/doc/tunewell-catalogue/copyright",
        "./usr/share/doc/tunewell-catalogue/changelog.gz"}},
  };
  for (const Case& c : cases) {
    std::string listing;
    ASSERT_EQ(run_command("dpkg-deb --contents " + shell_word(deb(c.package).string()), &listing),
              0)
        << c.package;
    for (const char* file : c.files)
      EXPECT_NE(listing.find(std::string(" ") + file + "\n"), std::string::npos)
          << c.package << " lacks " << file << ":\n"
          << listing;
    // Nothing of the other package, nothing of the build tree.
    EXPECT_EQ(listing.find("tunewell.portable"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("/usr/local/"), std::string::npos) << listing;
  }
}

TEST_F(DebianPackages, DependOnTheirLibrariesAndOnWhatPlaybackAndTheWindowsLoad) {
  struct Case {
    const char* package;
    std::vector<const char*> needs;
  };
  const Case cases[] = {
      // Libraries found by dpkg-shlibdeps, then the run-time needs no link shows.
      {"tunewell",
       {"libc6", "libqt6widgets6", "libgstreamer1.0-0", "libcurl4",
        "gstreamer1.0-plugins-base", "gstreamer1.0-plugins-good", "gstreamer1.0-pulseaudio",
        "qt6-qpa-plugins", "qt6-wayland", "fonts-noto-cjk"}},
      {"tunewell-catalogue", {"libc6", "libtag1v5", "zlib1g"}},
  };
  for (const Case& c : cases) {
    const std::string depends = ", " + field(c.package, "Depends");
    for (const char* need : c.needs)
      EXPECT_NE(depends.find(std::string(", ") + need), std::string::npos)
          << c.package << " does not depend on " << need << ": " << depends;
  }
  EXPECT_EQ(field("tunewell", "Recommends"), "tunewell-catalogue, xdg-desktop-portal\n");
}

TEST_F(DebianPackages, CarryStrippedPrograms) {
  REQUIRE_TOOL("file");
  for (const char* package : {"tunewell", "tunewell-catalogue"}) {
    std::string out;
    run_command("file -b " + shell_word((unpacked(package) / "usr/bin" / package).string()), &out);
    EXPECT_NE(out.find("ELF"), std::string::npos) << package << ": " << out;
    EXPECT_NE(out.find(", stripped"), std::string::npos) << package << ": " << out;
  }
}

TEST_F(DebianPackages, LintianFindsNoErrors) {
  REQUIRE_TOOL("lintian");
  std::string out;
  // lintian fails on errors only; warnings are shown with the output.
  EXPECT_EQ(run_command("lintian --tag-display-limit 0 " + shell_word(deb("tunewell").string()) +
                            " " + shell_word(deb("tunewell-catalogue").string()) + " 2>&1",
                        &out, e2e::Millis(240000)),
            0)
      << out;
  EXPECT_EQ(out.find("\nE: "), std::string::npos) << out;
  EXPECT_NE(out.rfind("E: ", 0), 0u) << out;
}

TEST_F(DebianPackages, MetainfoDesktopEntryAndUnitPassTheirValidators) {
  const fs::path root = unpacked("tunewell");
  struct Case {
    const char* tool;
    std::string command;
  };
  const Case cases[] = {
      {"appstreamcli",
       "appstreamcli validate --no-net " +
           shell_word((root / "usr/share/metainfo/org.tunewell.Tunewell.metainfo.xml").string())},
      {"desktop-file-validate",
       "desktop-file-validate " +
           shell_word((root / "usr/share/applications/tunewell.desktop").string())},
  };
  for (const Case& c : cases) {
    REQUIRE_TOOL(c.tool);
    std::string out;
    EXPECT_EQ(run_command(c.command + " 2>&1", &out), 0) << c.command << ":\n" << out;
  }
  const std::string unit =
      read_file(unpacked("tunewell-catalogue") / "usr/lib/systemd/user/tunewell-catalogue.service");
  EXPECT_NE(unit.find("\nExecStart=/usr/bin/tunewell-catalogue --music %h/Music\n"),
            std::string::npos)
      << unit;
}

}  // namespace
}  // namespace package_test
