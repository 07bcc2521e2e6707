// The catalogue's view of the music folder: ids that survive restarts, play
// links, and files added, removed or rewritten while the service runs.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "catalogue_harness.h"
#include "support/temp_dir.h"

namespace catalogue_test {
namespace {

// The state files in the service's default place.
std::vector<fs::path> state_files(const fs::path& work) {
  // Collects the entries of the default state folder for a work folder. The error_code overload
  // makes a folder that does not exist end the loop at once, so the result is then an empty list
  // rather than an exception.
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& entry :
       fs::directory_iterator(Catalogue::state_home(work) / "tunewell-catalogue", ec)) {
    found.push_back(entry.path());
  }
  return found;
}

// Each test gets a fresh temporary folder. music_ and work_ are built from dir_ and are declared
// after it, so dir_ already exists when their initialisers run.
class CatalogueLibrary : public testing::Test {
 protected:
  testing_support::TempDir dir_;
  fs::path music_ = dir_.path() / "music";
  fs::path work_ = dir_.path() / "work";
};

// First run: learn three ids and stop, so that the state is saved. Second run: one file is gone
// and a new one sorts first, so an id handed out by scan position would shift and fail the checks.
TEST_F(CatalogueLibrary, IdsSurviveRestartsRemovalsAndReturns) {
  make_mp3(music_ / "a.mp3", {"Alpha", "Singer", "", 1.0, 0});
  make_mp3(music_ / "b.mp3", {"Bravo", "Singer", "", 1.0, 2});
  make_mp3(music_ / "sub" / "c.mp3", {"Charlie", "Singer", "", 1.0, 4});
  std::uint32_t alpha = 0, bravo = 0, charlie = 0;
  {
    Catalogue catalogue(music_, work_);
    ASSERT_TRUE(catalogue.running());
    auto client = catalogue.client();
    alpha = rid_of(*client, "Alpha");
    bravo = rid_of(*client, "Bravo");
    charlie = rid_of(*client, "Charlie");
    // The 0 in the set makes its size 4 only when all three ids differ from each other and none of
    // them is 0.
    EXPECT_EQ(std::set<std::uint32_t>({alpha, bravo, charlie, 0}).size(), 4u);
    EXPECT_EQ(catalogue.stop(), 0);
  }
  // The state must not be written beside the music; the check runs after the first catalogue's
  // block has ended.
  EXPECT_FALSE(fs::exists(music_ / ".tunewell-catalogue.json"))
      << "the state no longer lives beside the music";
  EXPECT_EQ(state_files(work_).size(), 1u) << "but in the state folder";

  // Removing b.mp3 and adding 0.mp3 changes both the count of files and which file comes first.
  fs::remove(music_ / "b.mp3");
  make_mp3(music_ / "0.mp3", {"Zero", "Singer", "", 1.0, 6});  // sorts before every other file
  Catalogue catalogue(music_, work_);
  ASSERT_TRUE(catalogue.running());
  auto client = catalogue.client();
  EXPECT_EQ(rid_of(*client, "Alpha"), alpha);
  EXPECT_EQ(rid_of(*client, "Charlie"), charlie);
  // The test helpers use 0 for "no track found", so a removed file no longer shows up.
  EXPECT_EQ(rid_of(*client, "Bravo"), 0u);
  const auto zero = rid_of(*client, "Zero");
  EXPECT_NE(zero, 0u);
  // bravo is in the set, so Zero must get a new id rather than the removed file's.
  EXPECT_EQ(std::set<std::uint32_t>({alpha, bravo, charlie, zero}).size(), 4u);

  // A file that comes back under its old name gets its old id.
  make_mp3(music_ / "b.mp3", {"Bravo", "Singer", "", 1.0, 2});
  // The service is not restarted here, so the running service must notice the returning file, and
  // the remembered entry for b.mp3 supplies the id.
  EXPECT_EQ(rid_of(*client, "Bravo"), bravo);
}

// A state path given with --state whose content is not JSON: the service still starts, reports the
// file, and saves valid JSON over it, which a second run reads back.
TEST_F(CatalogueLibrary, StateFileCanLiveElsewhereAndABrokenOneIsReplaced) {
  make_mp3(music_ / "a.mp3", {"Alpha", "Singer", "", 1.0, 0});
  const fs::path state = dir_.path() / "state" / "catalogue.json";
  testing_support::write_file(state, "{ not json");
  std::uint32_t alpha = 0;
  {
    Catalogue catalogue(music_, work_, {"--state", state.string()});
    ASSERT_TRUE(catalogue.running());
    auto client = catalogue.client();
    alpha = rid_of(*client, "Alpha");
    EXPECT_NE(alpha, 0u);
    EXPECT_EQ(catalogue.stop(), 0);
    EXPECT_NE(catalogue.log().find("not a catalogue state file"), std::string::npos)
        << "the broken file is reported";
  }
  EXPECT_FALSE(fs::exists(music_ / ".tunewell-catalogue.json"));
  // With a null callback and exceptions off, nlohmann returns a discarded value instead of
  // throwing on bad input. The ASSERT below checks that this did not happen.
  const auto saved = nlohmann::json::parse(testing_support::read_file(state), nullptr, false);
  ASSERT_FALSE(saved.is_discarded());
  // The same id on the second run shows that the rewritten file kept it.
  Catalogue catalogue(music_, work_, {"--state", state.string()});
  auto client = catalogue.client();
  EXPECT_EQ(rid_of(*client, "Alpha"), alpha);
}

TEST_F(CatalogueLibrary, StateValuesOfAWrongTypeOrRangeAreDroppedAndLongGoneFilesForgotten) {
  make_mp3(music_ / "a.mp3", {"Alpha", "Singer", "", 1.0, 0});
  make_mp3(music_ / "b.mp3", {"Bravo", "Singer", "", 1.0, 2});
  const fs::path state = dir_.path() / "state.json";
  testing_support::write_file(state, R"({"format":1,"tracks":[
    {"path":"a.mp3","rid":4294967297,"added":1,"plays":2},
    {"path":"b.mp3","rid":7000000,"added":"yesterday","plays":1e300},
    {"path":"c.mp3","rid":7000003,"added":-5,"plays":[1],"seen":"x"},
    {"path":"gone.mp3","rid":7000001,"added":1,"plays":5,"seen":1},
    {"path":"away.mp3","rid":7000002,"added":1,"plays":5}]})");
  {
    Catalogue catalogue(music_, work_, {"--state", state.string()});
    ASSERT_TRUE(catalogue.running()) << "a value of the wrong type does not stop the service";
    auto client = catalogue.client();
    // b.mp3's rid is in range and kept, even though its other values are broken.
    EXPECT_EQ(rid_of(*client, "Bravo"), 7000000u);
    const auto alpha = rid_of(*client, "Alpha");
    EXPECT_NE(alpha, 0u);
    // 4294967297 is 2^32 + 1, whose low 32 bits are 1. A cut-down id would therefore come out as
    // 1.
    EXPECT_NE(alpha, 1u) << "an id past 32 bits is not cut down to another";
    EXPECT_EQ(catalogue.stop(), 0);
  }
  const auto saved = nlohmann::json::parse(testing_support::read_file(state), nullptr, false);
  ASSERT_TRUE(saved.is_object());
  std::map<std::string, nlohmann::json> by_path;
  // Indexes the saved tracks by path; the paths here are unique, so no entry overwrites another.
  for (const auto& t : saved["tracks"]) by_path[t["path"]] = t;
  EXPECT_EQ(by_path.count("gone.mp3"), 0u) << "not seen for decades";
  EXPECT_EQ(by_path.count("away.mp3"), 1u) << "no date yet: kept";
  ASSERT_EQ(by_path.count("b.mp3"), 1u);
  EXPECT_EQ(by_path["b.mp3"]["plays"], 0);
  EXPECT_EQ(by_path["b.mp3"]["added"], 0);
  // c.mp3 stays in the state although it has no file, while gone.mp3 above was dropped.
  ASSERT_EQ(by_path.count("c.mp3"), 1u);
  EXPECT_EQ(by_path["c.mp3"]["plays"], 0);
  // Every saved entry, including c.mp3 with its "added" of -5, must hold non-negative integers.
  for (const auto& [path, t] : by_path) {
    EXPECT_TRUE(t["plays"].is_number_integer() && t["plays"] >= 0) << path << t;
    EXPECT_TRUE(t["added"].is_number_integer() && t["added"] >= 0) << path << t;
  }
}

TEST_F(CatalogueLibrary, LinkResolvesKnownIdsToTheFileAndOthersToNoData) {
  make_mp3(music_ / "Blue Hour - Mira.mp3", {"Blue Hour", "Mira", "", 1.0, 0});
  Catalogue catalogue(music_, work_);
  ASSERT_TRUE(catalogue.running());
  auto client = catalogue.client();
  const auto rid = rid_of(*client, "Blue Hour");
  ASSERT_NE(rid, 0u);

  // Both the bare number and the "MUSIC_"-prefixed form must resolve to the same file.
  for (const std::string& id : {std::to_string(rid), "MUSIC_" + std::to_string(rid)}) {
    const auto reply = get_json(*client, "/api/music/link?rid=" + id);
    EXPECT_EQ(reply["code"], 200);
    EXPECT_EQ(reply["msg"], "success");
    ASSERT_TRUE(reply["data"].is_string()) << reply;
    const std::string url = reply["data"];
    // rfind with position 0 tests for a prefix: the link must start with the service's base URL
    // and a slash.
    ASSERT_EQ(url.rfind(catalogue.base() + "/", 0), 0u) << url;
    // Cutting off the base leaves a path that the same client can fetch.
    const auto file = client->Get(url.substr(catalogue.base().size()));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->status, 200);
    EXPECT_EQ(file->get_header_value("Content-Type"), "audio/mpeg");
    EXPECT_EQ(file->body, testing_support::read_file(music_ / "Blue Hour - Mira.mp3"));
  }
  // In order: an unknown id, a non-number, an empty value, no parameter, a number too large for
  // any integer type, and a known id with trailing text. Each must give 404 with no "data" member.
  for (const std::string& query :
       std::vector<std::string>{"rid=1", "rid=abc", "rid=", "", "rid=99999999999999999999",
                                "rid=" + std::to_string(rid) + "x"}) {
    const auto reply = get_json(*client, "/api/music/link?" + query);
    EXPECT_FALSE(reply.contains("data")) << query << ": " << reply;
    EXPECT_EQ(reply["code"], 404) << query;
  }
}

// No restart happens anywhere in this test, so every change must reach the catalogue through the
// running service alone.
TEST_F(CatalogueLibrary, NoticesFilesAddedRemovedAndMovedWhileRunning) {
  make_mp3(music_ / "a.mp3", {"Alpha", "Singer", "", 1.0, 0});
  Catalogue catalogue(music_, work_);
  ASSERT_TRUE(catalogue.running());
  auto client = catalogue.client();
  // Confirms Delta is absent before its file is written, so the later hit comes from the live
  // change.
  ASSERT_EQ(rid_of(*client, "Delta"), 0u);

  make_mp3(music_ / "Delta - Singer.mp3", {"Delta", "Singer", "", 1.0, 3});
  const auto delta = rid_of(*client, "Delta");
  EXPECT_NE(delta, 0u) << "the next search finds a file added while running";

  make_mp3(music_ / "new" / "deeper" / "echo.mp3", {"Echo", "Singer", "", 1.0, 5});
  EXPECT_NE(rid_of(*client, "Echo"), 0u) << "also in folders made while running";

  // The move goes into a folder that was made while the service ran. One Alpha must remain, and
  // its link must name the new path.
  fs::rename(music_ / "a.mp3", music_ / "new" / "alpha.mp3");
  const auto moved = search(*client, "Alpha");
  ASSERT_EQ(moved.size(), 1u);
  const auto link =
      get_json(*client, "/api/music/link?rid=" + std::to_string(moved[0]["rid"].get<int>()));
  // value("data", "") yields an empty string when "data" is missing, so the check fails instead of
  // throwing.
  EXPECT_NE(link.value("data", "").find("/music/new/alpha.mp3"), std::string::npos) << link;

  fs::remove(music_ / "Delta - Singer.mp3");
  EXPECT_EQ(rid_of(*client, "Delta"), 0u);
  fs::remove(music_ / "new" / "deeper" / "echo.mp3");
  EXPECT_EQ(rid_of(*client, "Echo"), 0u) << "folders made while running are watched too";
  // The removed file's id must no longer resolve to a link.
  EXPECT_FALSE(get_json(*client, "/api/music/link?rid=" + std::to_string(delta)).contains("data"));
}

// Rewrites a file's content in place and polls until the new tag shows up.
TEST_F(CatalogueLibrary, PicksUpTagsRewrittenInPlace) {
  make_mp3(music_ / "a.mp3", {"Before", "Singer", "", 1.0, 0});
  // The source for the new content is kept outside the music folder, so it is never catalogued
  // itself.
  make_mp3(dir_.path() / "after.mp3", {"After", "Singer", "", 1.0, 0});
  Catalogue catalogue(music_, work_, {"--rescan", "1"});
  ASSERT_TRUE(catalogue.running());
  auto client = catalogue.client();
  ASSERT_NE(rid_of(*client, "Before"), 0u);
  // Same inode, same folder entry: only the file's own time and size change.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  testing_support::write_file(music_ / "a.mp3",
                              testing_support::read_file(dir_.path() / "after.mp3"));
  bool found = false;
  // Polls up to 100 times, 100 ms apart, which is about ten seconds in all.
  for (int i = 0; i < 100 && !found; ++i) {
    found = rid_of(*client, "After") != 0;
    if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(found);
  // The old title must be gone, not merely joined by the new one.
  EXPECT_EQ(rid_of(*client, "Before"), 0u);
}

// Reading tags and covers opens the files for reading only: a file opened
// for writing tells every watcher (the service's own folder watch included)
// that it was written when it closes, and the next request would scan again.
TEST_F(CatalogueLibrary, ReadingTagsAndCoversWritesNothing) {
  make_mp3(music_ / "a.mp3", {"Alpha", "Singer", "Album", 1.0, 0});
  make_mp3(music_ / "b.mp3", {"Bravo", "Singer", "", 1.0, 2});
  // Non-blocking, so the read loop below ends once the event queue is empty instead of waiting.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // The watch is set before the service starts, so the opening scan's file accesses are counted as
  // well.
  ASSERT_GE(inotify_add_watch(watch, music_.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE), 0);
  Catalogue catalogue(music_, work_);
  ASSERT_TRUE(catalogue.running());
  auto client = catalogue.client();
  const std::uint32_t rid = rid_of(*client, "Alpha");
  ASSERT_NE(rid, 0u);
  get_json(*client, "/newh5/singles/songinfoandlrc?musicId=" + std::to_string(rid));
  int written = 0, read = 0;
  // The alignment makes the cast of the buffer to inotify_event valid.
  alignas(inotify_event) char buffer[64 * 1024];
  // Drains every queued event; read returns -1 once nothing is left on the non-blocking
  // descriptor.
  for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;)
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->mask & IN_CLOSE_WRITE) ++written;
      if (event->mask & IN_CLOSE_NOWRITE) ++read;
      // Each record is the fixed header followed by len bytes of name.
      at += sizeof(inotify_event) + event->len;
    }
  ::close(watch);
  // At least one read-only close shows the watch was working, so zero writes is a real result.
  EXPECT_GT(read, 0) << "the files were never read";
  EXPECT_EQ(written, 0) << "files opened for writing";
}

TEST_F(CatalogueLibrary, TheStateOfAnEarlierVersionInTheMusicFolderIsReadOnce) {
  make_mp3(music_ / "a.mp3", {"Alpha", "Singer", "", 1.0, 0});
  // Builds a state text in the earlier layout with the given rid for a.mp3.
  const auto earlier = [](int rid) {
    return R"({"format":1,"tracks":[{"path":"a.mp3","rid":)" + std::to_string(rid) +
           R"(,"added":1,"plays":0}]})";
  };
  testing_support::write_file(music_ / ".tunewell-catalogue.json", earlier(4242424));
  {
    Catalogue catalogue(music_, work_);
    ASSERT_TRUE(catalogue.running());
    auto client = catalogue.client();
    EXPECT_EQ(rid_of(*client, "Alpha"), 4242424u) << "the id kept by the earlier version";
    EXPECT_EQ(catalogue.stop(), 0);
  }
  // The first run has copied the earlier id into the default state folder.
  ASSERT_EQ(state_files(work_).size(), 1u);
  EXPECT_NE(testing_support::read_file(state_files(work_)[0]).find("4242424"), std::string::npos);
  // From now on the state folder's file counts, not the music folder's.
  testing_support::write_file(music_ / ".tunewell-catalogue.json", earlier(5353535));
  Catalogue catalogue(music_, work_);
  ASSERT_TRUE(catalogue.running());
  auto client = catalogue.client();
  EXPECT_EQ(rid_of(*client, "Alpha"), 4242424u);
}

// Three state paths that must not be read as files: a FIFO, a link to /dev/zero, and a file just
// over 100 MiB. Each must be reported while the service still starts.
TEST_F(CatalogueLibrary, AStateThatIsNoRegularFileOrTooLargeIsNotRead) {
  make_mp3(music_ / "a.mp3", {"Alpha", "Singer", "", 1.0, 0});
  const fs::path fifo = dir_.path() / "fifo.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path zero = dir_.path() / "zero.json";
  // Reading through this link would never reach an end, because /dev/zero yields zeros without
  // limit.
  fs::create_symlink("/dev/zero", zero);
  const fs::path large = dir_.path() / "large.json";
  {
    std::ofstream out(large, std::ios::binary);
    // 100 << 20 is 104857600. The space written there makes the file 104857601 bytes long.
    out.seekp(100 << 20);
    out.put(' ');
  }
  struct Case {
    fs::path state;
    std::string said;
  };
  const std::vector<Case> cases = {
      {fifo, "is not a regular file"},
      {zero, "is not a regular file"},
      {large, "is larger than"},
  };
  for (const auto& c : cases) {
    // Each case gets its own work folder, named after its state file, so runs do not share state.
    const fs::path work = work_ / c.state.filename();
    {
      Catalogue catalogue(music_, work, {"--state", c.state.string()});
      ASSERT_TRUE(catalogue.running()) << c.state;
      auto client = catalogue.client();
      EXPECT_NE(rid_of(*client, "Alpha"), 0u) << c.state;
      EXPECT_NE(catalogue.log().find(c.said), std::string::npos) << catalogue.log();
      EXPECT_EQ(catalogue.stop(), 0);
    }
    // Neither the FIFO nor the link may be replaced by the saved state.
    EXPECT_EQ(fs::is_fifo(fifo), true);
    EXPECT_EQ(fs::read_symlink(zero), "/dev/zero");
  }
  // An oversized regular file is a broken state, replaced like one.
  EXPECT_NE(testing_support::read_file(large).find("\"a.mp3\""), std::string::npos);
}

// A symlink sits at the state path plus ".tmp" and points at another file. Saving must neither
// write through it nor leave a second temporary behind.
TEST_F(CatalogueLibrary, ALinkPlantedAsTheStatesTemporaryIsNotWrittenThrough) {
  make_mp3(music_ / "a.mp3", {"Alpha", "Singer", "", 1.0, 0});
  const fs::path state = dir_.path() / "state" / "catalogue.json";
  const fs::path victim = dir_.path() / "victim.txt";
  testing_support::write_file(victim, "precious");
  fs::create_directories(state.parent_path());
  fs::create_symlink(victim, state.string() + ".tmp");
  {
    Catalogue catalogue(music_, work_, {"--state", state.string()});
    ASSERT_TRUE(catalogue.running());
    auto client = catalogue.client();
    // The link request is expected to count a play, as the "plays": 1 check below shows.
    client->Get("/api/music/link?rid=" + std::to_string(rid_of(*client, "Alpha")));
    EXPECT_EQ(catalogue.stop(), 0);
  }
  // The file behind the link keeps its content.
  EXPECT_EQ(testing_support::read_file(victim), "precious");
  // The state is still saved; the search text depends on the saved layout putting a space after
  // the colon.
  EXPECT_NE(testing_support::read_file(state).find("\"plays\": 1"), std::string::npos)
      << testing_support::read_file(state);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(state.parent_path())) {
    left.push_back(entry.path().filename().string());
  }
  // Sorting makes the comparison independent of directory order. Only the state file and the
  // untouched link may remain.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"catalogue.json", "catalogue.json.tmp"}))
      << "no temporary is left beside the planted link";
}

}  // namespace
}  // namespace catalogue_test
