// `cmake --install` into a temporary prefix: the programs, the desktop entry,
// the icons, the metainfo, the manual pages and the user unit land where a
// desktop looks for them; both programs answer --help and --version without a
// display; the catalogue's user unit is sandboxed and the service, traced as
// the unit starts it, stays inside that sandbox; and the installed player keeps
// its settings where the rules say.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue_harness.h"
#include "package_support.h"
#include "support/temp_dir.h"

namespace package_test {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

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

// Every value of `key` in a unit's text, in order.
std::vector<std::string> unit_values(const std::string& unit, const std::string& key) {
  std::vector<std::string> values;
  std::stringstream lines(unit);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(key + "=", 0) == 0) values.push_back(line.substr(key.size() + 1));
  return values;
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

// A system call group of systemd's (or one call) as the names of its calls.
std::set<std::string> syscalls_in(const std::string& name) {
  if (name.empty() || name[0] != '@') return {name};
  std::string out;
  EXPECT_EQ(run_command("systemd-analyze syscall-filter " + shell_word(name), &out), 0) << name;
  std::set<std::string> calls;
  std::stringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const auto entry = words(line);
    // One name a line; the group's own name and its description are not calls.
    if (entry.size() != 1 || entry[0] == name) continue;
    if (entry[0][0] == '@') {
      const auto inner = syscalls_in(entry[0]);
      calls.insert(inner.begin(), inner.end());
    } else {
      calls.insert(entry[0]);
    }
  }
  return calls;
}

bool under(const fs::path& file, const fs::path& folder) {
  const auto f = file.lexically_normal().string(), d = folder.lexically_normal().string();
  return f == d || f.rfind(d + "/", 0) == 0;
}

TEST_F(Installed, TheUserUnitIsSandboxedBelowMediumExposure) {
  REQUIRE_TOOL("systemd-analyze");
  TempDir home;
  const fs::path runtime = home.path() / "run";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  const fs::path unit = root() / "lib/systemd/user/tunewell-catalogue.service";
  std::string out;
  ASSERT_EQ(run_with_env(
                {"HOME=" + home.str(), "XDG_RUNTIME_DIR=" + runtime.string()},
                "systemd-analyze security --offline=yes --user " + shell_word(unit.string()), out),
            0)
      << out;
  std::smatch level;
  ASSERT_TRUE(
      std::regex_search(out, level, std::regex(R"(Overall exposure level for \S+: ([0-9.]+))")))
      << out;
  EXPECT_LT(std::stod(level[1]), 4.0) << out;
}

// The service as the unit starts it, traced while it answers a search, a play
// link and the track's bytes and then stops: every system call it makes is
// one the unit's filter lets through, its sockets are of the families the unit
// allows, it opens only the devices a private /dev holds, and it writes only
// where the unit leaves the file system writable. Stricter than the sandbox in
// one way: nothing is written to /tmp either (a private /tmp would lose it).
TEST_F(Installed, TheServiceServesWithinWhatItsUnitLeavesIt) {
  REQUIRE_TOOL("systemd-analyze");
  REQUIRE_TOOL("strace");
  const std::string unit = read_file(root() / "lib/systemd/user/tunewell-catalogue.service");
  TempDir place;
  const fs::path home = place.path() / "home";
  const auto with_home = [&](std::string text) {
    for (auto at = text.find("%h"); at != std::string::npos; at = text.find("%h", at))
      text.replace(at, 2, home.string());
    return text;
  };
  const fs::path music = home / "Music";
  const fs::path track = music / "Harbor Lights - Mira.mp3";
  catalogue_test::make_mp3(track, catalogue_test::Mp3("Harbor Lights", "Mira", "", 1.0, 0));
  // The folders the user's manager makes before the start.
  for (const auto& [setting, parent] :
       {std::pair<const char*, fs::path>{"StateDirectory", home / ".local/state"},
        {"CacheDirectory", home / ".cache"}})
    for (const std::string& value : unit_values(unit, setting))
      for (const std::string& name : words(value)) fs::create_directories(parent / name);
  // The unit's command on a free port, which it tells through a file.
  const fs::path port_file = place.path() / "port";
  const fs::path trace = place.path() / "trace";
  const auto exec = unit_values(unit, "ExecStart");
  ASSERT_EQ(exec.size(), 1u) << unit;
  std::vector<std::string> args = {"strace", "-f", "-qq", "-o", trace.string(), "--"};
  for (const std::string& word : words(with_home(exec[0]))) args.push_back(word);
  for (const std::string word : {"--listen", "127.0.0.1:0", "--port-file"}) args.push_back(word);
  args.push_back(port_file.string());

  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string home_variable = "HOME=" + home.string();
  std::vector<char*> envp = {const_cast<char*>(home_variable.c_str()),
                             const_cast<char*>("PATH=/usr/local/bin:/usr/bin:/bin"), nullptr};
  const fs::path output = place.path() / "output";
  const pid_t parent = getpid();
  const pid_t tracer = fork();
  ASSERT_GE(tracer, 0);
  if (tracer == 0) {
    // Dies with the test, and keeps its output out of the test runner's pipe.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(out, 1);
    dup2(out, 2);
    execvpe("strace", argv.data(), envp.data());
    _exit(127);
  }
  const auto finished = [&] {
    int status = 0;
    return waitpid(tracer, &status, WNOHANG) == tracer;
  };
  // The service is the tracer's child; it stops by SIGTERM as at logout.
  const auto stop = [&] {
    const std::string children = read_file("/proc/" + std::to_string(tracer) + "/task/" +
                                           std::to_string(tracer) + "/children");
    for (const std::string& child : words(children)) kill(std::stoi(child), SIGTERM);
    if (!e2e::poll_until(finished, e2e::Millis(20000))) {
      kill(tracer, SIGKILL);
      e2e::poll_until(finished, e2e::Millis(5000));
    }
  };

  int port = 0;
  e2e::poll_until(
      [&] { return (port = std::atoi(read_file(port_file).c_str())) > 0 || finished(); },
      e2e::Millis(30000));
  if (port <= 0) {
    stop();
    FAIL() << "the service did not start:\n" << read_file(output);
  }
  {
    httplib::Client client("127.0.0.1", port);
    const auto rid = catalogue_test::rid_of(client, "Harbor Lights");
    EXPECT_NE(rid, 0u);
    const auto link =
        catalogue_test::get_json(client, "/api/music/link?rid=" + std::to_string(rid));
    const std::string url = link.is_object() ? link.value("data", "") : "";
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    ASSERT_EQ(url.rfind(base, 0), 0u) << link.dump();
    const auto bytes = client.Get(url.substr(base.size()));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->status, 200);
    EXPECT_EQ(bytes->body, read_file(track));
  }
  stop();

  // What the unit allows.
  std::set<std::string> allowed_calls;
  for (const std::string& value : unit_values(unit, "SystemCallFilter")) {
    const bool deny = !value.empty() && value[0] == '~';
    for (const std::string& group : words(deny ? value.substr(1) : value))
      for (const std::string& call : syscalls_in(group)) {
        if (deny)
          allowed_calls.erase(call);
        else
          allowed_calls.insert(call);
      }
  }
  ASSERT_FALSE(allowed_calls.empty()) << "the unit filters no system calls:\n" << unit;
  std::set<std::string> families;
  for (const std::string& value : unit_values(unit, "RestrictAddressFamilies"))
    for (const std::string& family : words(value)) families.insert(family);
  std::vector<fs::path> writable = {port_file, port_file.string() + ".tmp"};
  for (const std::string& value : unit_values(unit, "ReadWritePaths"))
    for (std::string path : words(with_home(value)))
      writable.push_back(path.substr(path[0] == '-'));
  for (const std::string& value : unit_values(unit, "CacheDirectory"))
    for (const std::string& name : words(value)) writable.push_back(home / ".cache" / name);
  for (const std::string& value : unit_values(unit, "StateDirectory"))
    for (const std::string& name : words(value)) writable.push_back(home / ".local/state" / name);
  const bool private_devices =
      unit_values(unit, "PrivateDevices") == std::vector<std::string>{"yes"};
  // What a private /dev holds.
  const std::vector<fs::path> devices = {"/dev/null",    "/dev/zero", "/dev/full", "/dev/random",
                                         "/dev/urandom", "/dev/tty",  "/dev/pts",  "/dev/shm"};

  const std::string traced = read_file(trace);
  ASSERT_NE(traced.find("listen("), std::string::npos) << traced.substr(0, 4000);
  const std::regex call(R"(^\d+ +([a-z0-9_]+)\((.*))");
  const std::regex quoted(R"re("(/[^"]*)")re");
  const std::regex writes(
      R"(^(rename|renameat2?|mkdir|mkdirat|unlink|unlinkat|rmdir|link|linkat|symlink|symlinkat|truncate|chmod|fchmodat|utimensat)$)");
  std::set<std::string> denied, foreign_families, outside, strange_devices;
  std::stringstream lines(traced);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, call)) continue;
    const std::string name = m[1], rest = m[2];
    if (!allowed_calls.count(name)) denied.insert(name);
    if (name == "socket") {
      const std::string family = rest.substr(0, rest.find(','));
      if (!families.count(family)) foreign_families.insert(family);
    }
    const bool opens = name == "open" || name == "openat";
    const bool writing =
        std::regex_match(name, writes) ||
        (opens && std::regex_search(rest, std::regex("O_WRONLY|O_RDWR|O_CREAT|O_TRUNC")));
    for (auto q = std::sregex_iterator(rest.begin(), rest.end(), quoted);
         q != std::sregex_iterator(); ++q) {
      const fs::path path = (*q)[1].str();
      // The port file is the test's own, written through temporaries beside it.
      const bool port_temporary = path.string().rfind(port_file.string() + ".tmp", 0) == 0;
      if (writing && !port_temporary &&
          std::none_of(writable.begin(), writable.end(),
                       [&](const fs::path& w) { return under(path, w); }))
        outside.insert(name + " " + path.string());
      if (opens && private_devices && under(path, "/dev") &&
          std::none_of(devices.begin(), devices.end(),
                       [&](const fs::path& d) { return under(path, d); }))
        strange_devices.insert(path.string());
    }
  }
  EXPECT_TRUE(denied.empty()) << "calls the unit's filter refuses: "
                              << testing::PrintToString(denied);
  EXPECT_TRUE(foreign_families.empty()) << testing::PrintToString(foreign_families);
  EXPECT_TRUE(outside.empty()) << "written where the unit leaves it read-only: "
                               << testing::PrintToString(outside);
  EXPECT_TRUE(strange_devices.empty()) << testing::PrintToString(strange_devices);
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
