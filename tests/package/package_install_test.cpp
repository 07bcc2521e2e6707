// `cmake --install` into a temporary prefix: the programs, the desktop entry,
// the icons, the metainfo, the manual pages and the user unit land where a
// desktop looks for them; both programs answer --help and --version without a
// display; and the installed player keeps its settings where the rules say.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "package_support.h"
#include "support/temp_dir.h"

namespace package_test {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// Width and height from a PNG's header chunk; {0, 0} when it is not a PNG.
std::pair<int, int> png_size(const std::string& bytes) {
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
  const auto be32 = [&](std::size_t at) {
    int v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v * 256 + static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}

class Installed : public testing::Test {
 protected:
  // One install serves every test of the suite.
  static void SetUpTestSuite() {
    prefix_ = std::make_unique<TempDir>();
    std::string out;
    install_status_ =
        run_command(shell_word(CMAKE_COMMAND) + " --install " + shell_word(BUILD_DIR) +
                        " --prefix " + shell_word(prefix_->str()) + " 2>&1",
                    &out, e2e::Millis(60000));
    install_output_ = out;
  }
  static void TearDownTestSuite() { prefix_.reset(); }
  void SetUp() override { ASSERT_EQ(install_status_, 0) << install_output_; }

  static fs::path root() { return prefix_->path(); }

  static inline std::unique_ptr<TempDir> prefix_;
  static inline int install_status_ = -1;
  static inline std::string install_output_;
};

TEST_F(Installed, PutsEachFileWhereTheDesktopLooksForIt) {
  for (const char* program : {"bin/tunewell", "bin/tunewell-catalogue"}) {
    const fs::path file = root() / program;
    ASSERT_TRUE(fs::exists(file)) << program << " is not installed";
    EXPECT_NE(fs::status(file).permissions() & fs::perms::owner_exec, fs::perms::none) << program;
  }
  // Only the build tree is portable: the install carries no marker.
  EXPECT_FALSE(fs::exists(root() / "bin/tunewell.portable"));

  const fs::path entry = root() / "share/applications/org.tunewell.tunewell.desktop";
  const std::string text = read_file(entry);
  ASSERT_FALSE(text.empty()) << entry << " is not installed";
  EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u) << text;
  for (const char* line : {"\nType=Application\n", "\nName=Tunewell\n", "\nExec=tunewell %F\n",
                           "\nIcon=tunewell\n", "\nTerminal=false\n", "\nMimeType=audio/mpeg;\n"})
    EXPECT_NE(text.find(line), std::string::npos) << "missing " << line << " in\n" << text;

  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const std::string s = std::to_string(size);
    const fs::path icon = root() / ("share/icons/hicolor/" + s + "x" + s + "/apps/tunewell.png");
    EXPECT_EQ(png_size(read_file(icon)), std::make_pair(size, size)) << icon;
  }
  const std::string svg = read_file(root() / "share/icons/hicolor/scalable/apps/tunewell.svg");
  EXPECT_NE(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos) << svg;

  for (const char* file :
       {"share/metainfo/org.tunewell.tunewell.metainfo.xml", "share/man/man1/tunewell.1.gz",
        "share/man/man1/tunewell-catalogue.1.gz", "lib/systemd/user/tunewell-catalogue.service"})
    EXPECT_TRUE(fs::is_regular_file(root() / file)) << file << " is not installed";
}

TEST_F(Installed, TheUserUnitRunsTheInstalledCatalogueAndPassesSystemdsCheck) {
  const fs::path unit = root() / "lib/systemd/user/tunewell-catalogue.service";
  const std::string text = read_file(unit);
  const std::string exec =
      "\nExecStart=" + (root() / "bin/tunewell-catalogue").string() + " --music %h/Music\n";
  EXPECT_NE(text.find(exec), std::string::npos) << text;
  EXPECT_NE(text.find("\nRestart=on-failure\n"), std::string::npos) << text;

  REQUIRE_TOOL("systemd-analyze");
  // A user manager of its own: a fresh home and runtime folder; the manual
  // page the unit names is looked up in the prefix.
  TempDir home;
  const fs::path runtime = home.path() / "run";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  std::string out;
  EXPECT_EQ(run_with_env({"HOME=" + home.str(), "XDG_RUNTIME_DIR=" + runtime.string(),
                          "MANPATH=" + (root() / "share/man").string()},
                         "systemd-analyze --user verify " + shell_word(unit.string()), out),
            0)
      << out;
}

TEST_F(Installed, HelpAndVersionAnswerWithoutADisplay) {
  TempDir home;
  const std::vector<std::string> env = {"HOME=" + home.str()};
  struct Case {
    const char* program;
    const char* argument;
    std::string expected;
  };
  const Case cases[] = {
      {"tunewell", "--version", std::string("tunewell ") + TUNEWELL_VERSION + "\n"},
      {"tunewell-catalogue", "--version",
       std::string("tunewell-catalogue ") + TUNEWELL_VERSION + "\n"},
      {"tunewell", "--help", "usage: tunewell"},
      {"tunewell-catalogue", "--help", "usage: tunewell-catalogue"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(run_with_env(
                  env, shell_word((root() / "bin" / c.program).string()) + " " + c.argument, out),
              0)
        << c.program << " " << c.argument << ":\n"
        << out;
    EXPECT_EQ(out.rfind(c.expected, 0), 0u) << c.program << " " << c.argument << ":\n" << out;
  }
  // Answering wrote nothing: no settings folder appeared.
  EXPECT_TRUE(fs::is_empty(home.path()));
}

// The user's home as the password database has it, for runs without HOME.
std::string account_home() {
  const passwd* entry = getpwuid(getuid());
  return entry ? entry->pw_dir : "";
}

TEST_F(Installed, SettingsLiveInTheConfigFolderUnlessPortableOrHomeIsSet) {
  TempDir place;
  const fs::path home = place.path() / "home";
  const fs::path config = place.path() / "config";
  const fs::path own_home = place.path() / "own";
  // A portable copy: the installed program copied beside a marker file.
  const fs::path portable = place.path() / "portable";
  fs::create_directories(portable);
  fs::copy_file(root() / "bin/tunewell", portable / "tunewell");
  write_file(portable / "tunewell.portable", "");
  const fs::path installed = root() / "bin/tunewell";
  const fs::path built = fs::path(BUILD_DIR) / "src/app/tunewell";

  struct Case {
    const char* what;
    fs::path program;
    std::vector<std::string> env;
    fs::path folder;
  };
  const Case cases[] = {
      {"installed", installed, {"HOME=" + home.string()}, home / ".config/tunewell"},
      {"installed, XDG_CONFIG_HOME set",
       installed,
       {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + config.string()},
       config / "tunewell"},
      {"installed, XDG_CONFIG_HOME relative (ignored)",
       installed,
       {"HOME=" + home.string(), "XDG_CONFIG_HOME=relative/config"},
       home / ".config/tunewell"},
      {"installed, no HOME", installed, {}, fs::path(account_home()) / ".config/tunewell"},
      {"installed, TUNEWELL_HOME",
       installed,
       {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + config.string(),
        "TUNEWELL_HOME=" + own_home.string() + "/"},
       own_home},
      {"portable copy",
       portable / "tunewell",
       {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + config.string()},
       portable},
      {"portable copy, TUNEWELL_HOME",
       portable / "tunewell",
       {"HOME=" + home.string(), "TUNEWELL_HOME=" + own_home.string()},
       own_home},
      {"build tree", built, {"HOME=" + home.string()}, built.parent_path()},
      {"build tree, XDG_CONFIG_HOME set",
       built,
       {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + config.string()},
       built.parent_path()},
      {"build tree, TUNEWELL_HOME",
       built,
       {"HOME=" + home.string(), "TUNEWELL_HOME=" + own_home.string()},
       own_home},
  };
  for (const Case& c : cases) {
    std::string out;
    ASSERT_EQ(run_with_env(c.env, shell_word(c.program.string()) + " --help", out), 0)
        << c.what << ":\n"
        << out;
    EXPECT_EQ(settings_file_in_help(out), c.folder / "列表.ini") << c.what << ":\n" << out;
  }
}

// A real start of the installed player (offscreen): the settings folder is
// made, and a 列表.ini that an earlier version kept beside the executable
// comes along unchanged (GBK, its one key).
TEST_F(Installed, AStartMakesTheConfigFolderAndBringsAnEarlierSettingsFileAlong) {
  TempDir home;
  const std::string list = "\xC1\xD0\xB1\xED";  // "列表" in GBK
  const std::string earlier = "[" + list + "]\r\n" + list + "1=/music/\xD2\xF4\xC0\xD6\r\n";
  TempDir program;
  fs::copy_file(root() / "bin/tunewell", program.path() / "tunewell");
  write_file(program.path() / "列表.ini", earlier);
  const fs::path moved = home.path() / ".config/tunewell/列表.ini";

  std::string out;
  const std::string start =
      shell_word((program.path() / "tunewell").string()) + " & pid=$!; " +
      "for i in $(seq 300); do [ -s " + shell_word(moved.string()) +
      " ] && break; kill -0 $pid || break; sleep 0.1; done; kill $pid; wait $pid";
  run_with_env(
      {"HOME=" + home.str(), "QT_QPA_PLATFORM=offscreen", "TUNEWELL_AUDIO_SINK=fakesink",
       "TUNEWELL_CATALOGUE_BASE=http://127.0.0.1:9", "TUNEWELL_KUWO_WEB_BASE=http://127.0.0.1:9",
       "TUNEWELL_KUWO_MOBILE_BASE=http://127.0.0.1:9"},
      "sh -c " + shell_word(start), out);
  EXPECT_EQ(read_file(moved), earlier) << out;
  EXPECT_EQ(read_file(program.path() / "列表.ini"), earlier);
}

}  // namespace
}  // namespace package_test
