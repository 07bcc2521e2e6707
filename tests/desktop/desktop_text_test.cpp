// session.conf's key=value lines, the now-playing entry split into title and
// singers, and where launches meet the running player.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "desktop/key_value_file.h"
#include "desktop/now_playing.h"
#include "desktop/single_instance.h"
#include "support/temp_dir.h"

namespace {

using desktop::KeyValues;

// Formatting then parsing must give back the same list. Escapes keep each entry on one line, and a
// repeated key keeps all its values in order.
TEST(KeyValueFile, EveryValueComesBackAsWritten) {
  const KeyValues written = {
      {"plain", "value"},
      {"empty", ""},
      {"equals", "a=b=c"},
      {"escapes", "back\\slash\ttab\nline\rreturn"},
      {"trailing", "ends in a backslash\\"},
      {"chinese", "夜空信号\t林小北"},
      {"queue", "1"},
      {"queue", "2"},
  };
  const std::string text = desktop::format_key_values(written);
  // Exactly one '\n' per entry means embedded newlines and returns are escaped and the last entry
  // is terminated too.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(written.size()))
      << "one line per entry:\n"
      << text;
  EXPECT_EQ(desktop::parse_key_values(text), written);
  // values_of returns every value of a repeated key, in file order.
  EXPECT_EQ(desktop::values_of(written, "queue"), (std::vector<std::string>{"1", "2"}));
}

TEST(KeyValueFile, DamagedTextGivesOnlyWholeEntries) {
  // A line with no '=' or with an empty key is dropped, "\r\n" endings and blank lines are
  // handled, and an unterminated last line still counts.
  const KeyValues read =
      desktop::parse_key_values("no equals sign\n=no key\r\nkey=value\r\n\nlast=unterminated");
  EXPECT_EQ(read, (KeyValues{{"key", "value"}, {"last", "unterminated"}}));
}

TEST(KeyValueFile, NumbersAreWholeNumbersOrTheFallback) {
  const KeyValues entries = {{"n", "42"},
                             {"neg", "-7"},
                             {"bad", "4x"},
                             {"empty", ""},
                             {"huge", "99999999999999999999999"}};
  struct Case {
    const char* key;
    long long expected;
  };
  // Trailing junk ("4x"), an empty value, a number beyond long long and a missing key all give the
  // fallback; the sign of "-7" is kept.
  for (const Case& c : {Case{"n", 42}, Case{"neg", -7}, Case{"bad", -1}, Case{"empty", -1},
                        Case{"huge", -1}, Case{"missing", -1}})
    EXPECT_EQ(desktop::number_of(entries, c.key, -1), c.expected) << c.key;
}

// An entry is split at " - " or at a bare "-"; a name with no separator, or an empty singer part,
// gives no singers.
TEST(NowPlayingEntry, SplitsTitleAndSinger) {
  struct Case {
    std::string entry;
    std::string title;
    std::vector<std::string> artists;
  };
  const std::vector<Case> cases = {
      {"Harbor Song 1 - Mira", "Harbor Song 1", {"Mira"}},  // the queue's "song - singer"
      {"Harbor Song 1-Mira", "Harbor Song 1", {"Mira"}},    // a straight listen
      {"夜空信号 - 林小北", "夜空信号", {"林小北"}},
      {"Harbor Song 1", "Harbor Song 1", {}},  // a local file's name
      {"Song - ", "Song", {}},
      {"", "", {}},
  };
  for (const Case& c : cases) {
    // The outputs start stale to show that split_entry overwrites both, clearing the singers when
    // there are none.
    std::string title = "stale";
    std::vector<std::string> artists = {"stale"};
    desktop::split_entry(c.entry, title, artists);
    EXPECT_EQ(title, c.title) << c.entry;
    EXPECT_EQ(artists, c.artists) << c.entry;
  }
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// Launches meet in a folder only this user can enter; where another user
// could have made the folder (open to all, or a link), there is no meeting.
TEST(InstanceSocket, LiesOnlyInAFolderOfTheUsersOwn) {
  testing_support::TempDir temp;
  const std::string uid = std::to_string(getuid());
  const fs::path runtime = temp.path() / "runtime";
  const fs::path open_runtime = temp.path() / "open-runtime";
  fs::create_directory(runtime);
  fs::create_directory(open_runtime);
  chmod(runtime.c_str(), 0700);
  // Mode 0755 leaves the runtime folder open to others, so it must be passed over for TMPDIR.
  chmod(open_runtime.c_str(), 0755);
  struct Case {
    const char* what;
    std::string runtime_dir;  // "": unset
    std::function<void(const fs::path& tmp)> prepare;
    std::string expected_folder;  // "": no socket; relative to TMPDIR when it starts with "@"
  };
  const std::vector<Case> cases{
      {"the runtime folder", runtime.string(), [](const fs::path&) {}, runtime.string()},
      {"no runtime folder", "", [](const fs::path&) {}, "@tunewell-" + uid},
      {"a runtime folder open to others", open_runtime.string(), [](const fs::path&) {},
       "@tunewell-" + uid},
      {"a folder made open to all by another", "",
       [&](const fs::path& tmp) {
         // A folder of the expected name made beforehand and left at 0777 stands for another
         // user's; it must give no socket at all.
         fs::create_directory(tmp / ("tunewell-" + uid));
         chmod((tmp / ("tunewell-" + uid)).c_str(), 0777);
       },
       ""},
      {"a link to a private folder", "",
       [&](const fs::path& tmp) {
         // A link is refused even though its target is private at 0700.
         fs::create_directory_symlink(runtime, tmp / ("tunewell-" + uid));
       },
       ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets a fresh TMPDIR, so a folder made by one case cannot affect the next.
    const fs::path tmp = temp.path() / ("tmp" + std::to_string(++n));
    fs::create_directory(tmp);
    c.prepare(tmp);
    setenv("TMPDIR", tmp.c_str(), 1);
    if (c.runtime_dir.empty())
      unsetenv("XDG_RUNTIME_DIR");
    else
      setenv("XDG_RUNTIME_DIR", c.runtime_dir.c_str(), 1);
    const std::string path = desktop::instance_socket_path();
    if (c.expected_folder.empty()) {
      EXPECT_EQ(path, "") << c.what;
      // With no safe folder, handing files to a running player must fail.
      EXPECT_FALSE(desktop::hand_to_running_player({"/x.mp3"})) << c.what;
      continue;
    }
    // An expectation starting with "@" names a folder under this case's TMPDIR.
    const fs::path folder = c.expected_folder[0] == '@' ? tmp / c.expected_folder.substr(1)
                                                        : fs::path(c.expected_folder);
    EXPECT_EQ(fs::path(path).parent_path(), folder) << c.what;
    struct stat st {};
    // lstat looks at the folder entry itself, so a link in its place would not pass as a 0700
    // directory.
    ASSERT_EQ(lstat(folder.c_str(), &st), 0) << c.what;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << c.what;
  }
  // Later tests in the process do not inherit this test's TMPDIR.
  unsetenv("TMPDIR");
}

}  // namespace
