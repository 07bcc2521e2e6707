// The Debian packages as `scripts/package` makes them (CPack from the build
// tree): their contents, their control fields, their machine-readable
// copyright, stripped and hardened programs, and what lintian, appstreamcli
// and desktop-file-validate think of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "package_support.h"
#include "support/temp_dir.h"

namespace package_test {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempDir;

// A control field's relations ("a (>= 1), b | c") as groups of alternatives,
// package names only.
using Relations = std::vector<std::vector<std::string>>;
Relations relations(const std::string& field) {
  Relations groups;
  std::stringstream all(field);
  for (std::string group; std::getline(all, group, ',');) {
    std::vector<std::string> names;
    std::stringstream alternatives(group);
    for (std::string alternative; std::getline(alternatives, alternative, '|');) {
      std::stringstream words(alternative);
      std::string name;
      words >> name;
      if (!name.empty()) names.push_back(name);
    }
    if (!names.empty()) groups.push_back(names);
  }
  return groups;
}

// A deb822 paragraph: each field's value, continuation lines joined with "\n"
// and their leading space taken off.
using Paragraph = std::map<std::string, std::string>;
std::vector<Paragraph> deb822(const std::string& text) {
  std::vector<Paragraph> paragraphs(1);
  std::string* last = nullptr;
  std::stringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.find_first_not_of(" \t") == std::string::npos) {
      if (!paragraphs.back().empty()) paragraphs.emplace_back();
      last = nullptr;
    } else if (line[0] == ' ' || line[0] == '\t') {
      if (last) *last += "\n" + line.substr(1);
    } else if (const auto colon = line.find(':'); colon != std::string::npos) {
      const auto start = line.find_first_not_of(' ', colon + 1);
      last = &paragraphs.back()[line.substr(0, colon)];
      *last = start == std::string::npos ? "" : line.substr(start);
    } else {
      ADD_FAILURE() << "not a deb822 line: " << line;
    }
  }
  if (paragraphs.back().empty()) paragraphs.pop_back();
  return paragraphs;
}

// A licence text as DEP-5 carries it ("." lines are empty) turned back into
// plain lines.
std::string unfolded(const std::string& text) {
  std::string out;
  std::stringstream lines(text);
  for (std::string line; std::getline(lines, line);) out += (line == "." ? "" : line) + "\n";
  return out;
}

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
       {"./usr/bin/tunewell", "./usr/share/applications/org.tunewell.tunewell.desktop",
        "./usr/share/metainfo/org.tunewell.tunewell.metainfo.xml",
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
    const char* field;
    std::vector<std::string> group;  // one relation, its alternatives in order
    bool present;
  };
  const Case cases[] = {
      // Libraries found by dpkg-shlibdeps, then the run-time needs no link shows.
      {"tunewell", "Depends", {"libc6"}, true},
      {"tunewell", "Depends", {"libqt6widgets6"}, true},
      {"tunewell", "Depends", {"libgstreamer1.0-0"}, true},
      {"tunewell", "Depends", {"libcurl4"}, true},
      {"tunewell", "Depends", {"gstreamer1.0-plugins-base"}, true},
      {"tunewell", "Depends", {"gstreamer1.0-plugins-good"}, true},
      {"tunewell", "Depends", {"gstreamer1.0-pulseaudio"}, true},
      {"tunewell", "Depends", {"qt6-qpa-plugins"}, true},
      {"tunewell", "Depends", {"qt6-wayland"}, true},
      // A CJK font for the captions: the small one first, so apt picks it...
      {"tunewell", "Depends", {"fonts-wqy-microhei", "fonts-noto-cjk"}, true},
      // ...and the 91 MB one only recommended.
      {"tunewell", "Depends", {"fonts-noto-cjk"}, false},
      {"tunewell", "Recommends", {"fonts-noto-cjk"}, true},
      {"tunewell", "Recommends", {"tunewell-catalogue"}, true},
      {"tunewell", "Recommends", {"xdg-desktop-portal"}, true},
      {"tunewell-catalogue", "Depends", {"libc6"}, true},
      {"tunewell-catalogue", "Depends", {"libtag1v5"}, true},
      {"tunewell-catalogue", "Depends", {"zlib1g"}, true},
  };
  for (const Case& c : cases) {
    const std::string text = field(c.package, c.field);
    const Relations groups = relations(text);
    EXPECT_EQ(std::find(groups.begin(), groups.end(), c.group) != groups.end(), c.present)
        << c.package << " " << c.field << (c.present ? " lacks " : " has ")
        << testing::PrintToString(c.group) << ": " << text;
  }
}

TEST_F(DebianPackages, BringADecoderForEachFormatOfTheLibrary) {
  // Each element playback needs, and the Debian package that carries it.
  struct Element {
    const char* name;
    const char* package;
  };
  struct Case {
    const char* format;
    // Every need is met, each by any one of its elements.
    std::vector<std::vector<Element>> needs;
  };
  const Element good_mp3 = {"mpg123audiodec", "gstreamer1.0-plugins-good"};
  const Case cases[] = {
      {"MP3", {{{"mpegaudioparse", "gstreamer1.0-plugins-good"}}, {good_mp3}}},
      {"FLAC",
       {{{"flacparse", "gstreamer1.0-plugins-good"}}, {{"flacdec", "gstreamer1.0-plugins-good"}}}},
      {"Ogg Vorbis",
       {{{"oggdemux", "gstreamer1.0-plugins-base"}}, {{"vorbisdec", "gstreamer1.0-plugins-base"}}}},
      {"Opus",
       {{{"oggdemux", "gstreamer1.0-plugins-base"}}, {{"opusdec", "gstreamer1.0-plugins-base"}}}},
      {"M4A (AAC)",
       {{{"qtdemux", "gstreamer1.0-plugins-good"}},
        {{"avdec_aac", "gstreamer1.0-libav"}, {"faad", "gstreamer1.0-plugins-bad"}}}},
      {"WAV", {{{"wavparse", "gstreamer1.0-plugins-good"}}}},
  };
  Relations wanted = relations(field("tunewell", "Depends"));
  const Relations recommended = relations(field("tunewell", "Recommends"));
  wanted.insert(wanted.end(), recommended.begin(), recommended.end());
  const bool can_look_up = have_tool("gst-inspect-1.0") && have_tool("dpkg-query");
  for (const Case& c : cases) {
    for (const auto& need : c.needs) {
      // One relation names every alternative, so apt brings one of them.
      std::vector<std::string> packages;
      for (const Element& e : need) packages.push_back(e.package);
      const bool named = std::any_of(wanted.begin(), wanted.end(), [&](const auto& group) {
        return std::all_of(packages.begin(), packages.end(), [&](const std::string& p) {
          return std::find(group.begin(), group.end(), p) != group.end();
        });
      });
      EXPECT_TRUE(named) << c.format << " needs one of " << testing::PrintToString(packages);

      // Where an element is installed, the table names the package it came from.
      for (const Element& e : need) {
        std::string out;
        if (!can_look_up ||
            run_command("gst-inspect-1.0 " + shell_word(e.name) + " 2>/dev/null", &out) != 0)
          continue;
        std::smatch file;
        ASSERT_TRUE(std::regex_search(out, file, std::regex(R"(Filename\s+(\S+))"))) << out;
        std::string owner;
        run_command("dpkg-query -S " + shell_word(fs::path(file[1].str()).filename().string()) +
                        " 2>/dev/null",
                    &owner);
        EXPECT_NE(owner.find(std::string(e.package) + ":"), std::string::npos)
            << e.name << " (" << file[1] << ") comes from " << owner;
      }
    }
  }
}

TEST_F(DebianPackages, CarryTheLicenceAsMachineReadableCopyright) {
  const std::string licence = read_file(fs::path(TUNEWELL_SOURCE_DIR) / "LICENSE");
  const std::string notice = "Copyright (c) 2026 The Tunewell developers\n\n";
  ASSERT_EQ(licence.rfind("MIT License\n\n" + notice, 0), 0u) << licence;
  const std::string permission = licence.substr(licence.find(notice) + notice.size());
  std::smatch project_licence;
  const std::string metainfo =
      read_file(unpacked("tunewell") / "usr/share/metainfo/org.tunewell.tunewell.metainfo.xml");
  ASSERT_TRUE(std::regex_search(metainfo, project_licence,
                                std::regex("<project_license>([^<]*)</project_license>")))
      << metainfo;

  for (const char* package : {"tunewell", "tunewell-catalogue"}) {
    SCOPED_TRACE(package);
    const auto paragraphs =
        deb822(read_file(unpacked(package) / "usr/share/doc" / package / "copyright"));
    ASSERT_FALSE(paragraphs.empty());
    const Paragraph& header = paragraphs.front();
    EXPECT_EQ(header.count("Format") ? header.at("Format") : "",
              "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/");
    EXPECT_EQ(header.count("Upstream-Name") ? header.at("Upstream-Name") : "", "Tunewell");

    // Each licence named by a Files paragraph, with the full text given in the
    // paragraph itself or in a stand-alone License paragraph.
    std::map<std::string, std::string> texts;
    std::vector<std::string> named;
    const Paragraph* everything = nullptr;
    for (auto p = paragraphs.begin() + 1; p != paragraphs.end(); ++p) {
      ASSERT_TRUE(p->count("License")) << "a paragraph without License";
      const std::string& value = p->at("License");
      const auto newline = value.find('\n');
      const std::string name = value.substr(0, newline);
      if (newline != std::string::npos) texts[name] = value.substr(newline + 1);
      if (!p->count("Files")) continue;
      EXPECT_FALSE(p->count("Copyright") ? p->at("Copyright").empty() : true)
          << "Files: " << p->at("Files") << " names no copyright holder";
      named.push_back(name);
      if (p->at("Files") == "*") everything = &*p;
    }
    for (const std::string& name : named)
      EXPECT_TRUE(texts.count(name) && !texts[name].empty()) << name << " has no licence text";

    // The project's own files: MIT, the same licence as LICENSE and the metainfo give.
    ASSERT_NE(everything, nullptr) << "no \"Files: *\" paragraph";
    EXPECT_EQ(everything->at("License"), "MIT");
    EXPECT_EQ(everything->at("License"), project_licence[1].str());
    EXPECT_NE(everything->at("Copyright").find("2026 The Tunewell developers"), std::string::npos)
        << everything->at("Copyright");
    EXPECT_EQ(unfolded(texts["MIT"]), permission);
  }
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

TEST_F(DebianPackages, LintianFindsNoErrorsAndTheProgramsHardened) {
  REQUIRE_TOOL("lintian");
  std::string out;
  // lintian fails on errors only; warnings, informational and pedantic tags
  // are shown with the output.
  EXPECT_EQ(run_command("lintian --pedantic -I --tag-display-limit 0 " +
                            shell_word(deb("tunewell").string()) + " " +
                            shell_word(deb("tunewell-catalogue").string()) + " 2>&1",
                        &out, e2e::Millis(240000)),
            0)
      << out;
  EXPECT_EQ(out.find("\nE: "), std::string::npos) << out;
  EXPECT_NE(out.rfind("E: ", 0), 0u) << out;
  // The tags of a build without the distribution's hardening flags (a debug
  // or sanitizer build goes without some on purpose), and of programs
  // stripped less than Debian strips its own.
  std::vector<const char*> tags = {"hardening-no-relro", "hardening-no-pie",
                                   "binary-has-unneeded-section"};
  if (TUNEWELL_HARDENED)
    tags.insert(tags.end(), {"hardening-no-bindnow", "hardening-no-fortify-functions"});
  for (const char* tag : tags)
    EXPECT_EQ(out.find(std::string(" ") + tag), std::string::npos) << out;
}

TEST_F(DebianPackages, MetainfoDesktopEntryAndUnitPassTheirValidators) {
  const fs::path root = unpacked("tunewell");
  const fs::path metainfo = root / "usr/share/metainfo/org.tunewell.tunewell.metainfo.xml";
  const fs::path entry = root / "usr/share/applications/org.tunewell.tunewell.desktop";
  struct Case {
    const char* tool;
    std::string command;
  };
  const Case cases[] = {
      {"appstreamcli",
       "appstreamcli validate --pedantic --no-net " + shell_word(metainfo.string())},
      // The metainfo beside the desktop entry and icons it names.
      {"appstreamcli",
       "appstreamcli validate-tree --pedantic --no-net " + shell_word(root.string())},
      {"desktop-file-validate", "desktop-file-validate " + shell_word(entry.string())},
  };
  for (const Case& c : cases) {
    REQUIRE_TOOL(c.tool);
    std::string out;
    EXPECT_EQ(run_command(c.command + " 2>&1", &out), 0) << c.command << ":\n" << out;
    // Not even a pedantic hint: "P: ", "I: ", "W: " or "E: " before a tag.
    EXPECT_FALSE(std::regex_search(out, std::regex("(^|\n)[PIWE]: "))) << c.command << ":\n" << out;
  }
  const std::string unit =
      read_file(unpacked("tunewell-catalogue") / "usr/lib/systemd/user/tunewell-catalogue.service");
  EXPECT_NE(unit.find("\nExecStart=/usr/bin/tunewell-catalogue --music %h/Music\n"),
            std::string::npos)
      << unit;
}

TEST_F(DebianPackages, MetainfoCarriesWhatSoftwareCentresShow) {
  const std::string metainfo =
      read_file(unpacked("tunewell") / "usr/share/metainfo/org.tunewell.tunewell.metainfo.xml");
  const std::string release = std::string("<release version=\"") + TUNEWELL_VERSION + "\"";
  // Each element the validators leave optional, as a pattern its text must match.
  struct Case {
    const char* what;
    std::string pattern;
  };
  const Case cases[] = {
      // The id is the desktop entry's name, which the package installs.
      {"id", R"(<id>org\.tunewell\.tunewell</id>)"},
      {"launchable",
       R"(<launchable type="desktop-id">org\.tunewell\.tunewell\.desktop</launchable>)"},
      {"licence", "<project_license>MIT</project_license>"},
      {"homepage", R"(<url type="homepage">https://[^<]+</url>)"},
      {"screenshot",
       R"(<screenshot type="default">\s*<caption>[^<]+</caption>\s*<image[^>]*>https://[^<]+\.png</image>)"},
      // Notes for the version being packaged.
      {"release notes", release + R"([^>]*>\s*<description>\s*<p>[^<]+)"},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(std::regex_search(metainfo, std::regex(c.pattern))) << c.what << ":\n" << metainfo;
  // The screenshot the metainfo names is the one kept in the tree, at the size it says.
  std::smatch image;
  ASSERT_TRUE(std::regex_search(
      metainfo, image,
      std::regex(
          R"re(<image type="source" width="(\d+)" height="(\d+)">https://[^<]*/([^/<]+)</image>)re")))
      << metainfo;
  const fs::path shot = fs::path(TUNEWELL_SOURCE_DIR) / "packaging/screenshots" / image[3].str();
  EXPECT_EQ(png_size(read_file(shot)), std::make_pair(std::stoi(image[1]), std::stoi(image[2])))
      << shot;
  EXPECT_TRUE(fs::is_regular_file(unpacked("tunewell") /
                                  "usr/share/applications/org.tunewell.tunewell.desktop"));
}

}  // namespace
}  // namespace package_test
