// The local list through the real main window: scanning, choosing folders,
// refreshing, adding one song, the popup and its searches, and 列表.ini.
#include <algorithm>
#include <filesystem>
#include <map>

#include "media/media_player.h"
#include "platform/files.h"
#include "player_window.h"
#include "support/recording_server.h"

namespace player_test {
namespace {

namespace fs = std::filesystem;
namespace u = shell::units;
using testing_support::TempDir;
using testing_support::write_file;

using LocalListTest = PlayerWindowTest;

TEST_F(LocalListTest, StartUpScansTheRememberedFolderInNameOrder) {
  TempDir music;
  // The names mix numeric prefixes, case, a double extension, a non-mp3 file and raw bytes that
  // are not UTF-8; a folder named like an mp3 is added below.
  for (const char* n : {"x.mp3.mp3", "A.B.mp3", "10 - z.mp3", "UP.MP3", "歌名 - 歌手.mp3",
                        "notes.txt", "2 - y.mp3", "a\xff\xfe.mp3", "b.mp3"})
    write_file(music.path() / n, "not played here");
  fs::create_directory(music.path() / "folder.mp3");
  start(music.str());

  // Numbers by their value, letters without regard to case, GBK characters
  // last; a name that is no text shows replacement characters.
  EXPECT_EQ(entries(u::kLocalList),
            (std::vector<std::string>{"2 - y", "10 - z", "A.B", "a\uFFFD\uFFFD", "b", "UP.MP3", "x",
                                      "歌名 - 歌手"}));
  // Each value is the entry's 1-based position in the path list. After the sort they run 1 to 8,
  // so display order and path order agree.
  EXPECT_EQ(values(u::kLocalList), (std::vector<long long>{1, 2, 3, 4, 5, 6, 7, 8}));
  std::vector<std::string> names;
  for (const std::string& p : state.local_song_paths.items())
    names.push_back(platform::disk_path(p).substr(music.str().size() + 1));
  EXPECT_EQ(names, (std::vector<std::string>{"2 - y.mp3", "10 - z.mp3", "A.B.mp3", "a\xff\xfe.mp3",
                                             "b.mp3", "UP.MP3", "x.mp3.mp3", "歌名 - 歌手.mp3"}))
      << "every path names the bytes on disk";
  EXPECT_EQ(utf8(state.music_folder), music.str());
  EXPECT_EQ(number(u::kLocalList, shell::Prop::current_index), -1) << "a scan selects nothing";
}

TEST_F(LocalListTest, ChoosingAppendsAndRefreshRescansTheStartFolder) {
  TempDir first, second, third;
  write_file(first.path() / "one.mp3", "x");
  write_file(second.path() / "two.mp3", "x");
  write_file(third.path() / "three.mp3", "x");
  start(first.str());
  ASSERT_EQ(entries(u::kLocalList), std::vector<std::string>{"one"});

  // The queued answers are used in order by the two folder choosers raised next.
  dialogs.folder_answers = {gbk(second.str()), gbk(third.str())};
  ui->raise(u::kBrowseFolder, shell::kLeftUp);
  ui->raise(u::kMenuAddFolder, shell::kMenuSelected);
  // Chosen folders are appended after what the list already holds rather than replacing it.
  EXPECT_EQ(entries(u::kLocalList), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(values(u::kLocalList), (std::vector<long long>{1, 2, 3}));
  EXPECT_EQ(paths(), (std::vector<std::string>{first.str() + "/one.mp3", second.str() + "/two.mp3",
                                               third.str() + "/three.mp3"}));
  // There are only two calls, both choosers, so no message box followed either choice.
  ASSERT_EQ(dialogs.calls.size(), 2u);
  EXPECT_EQ(dialogs.calls[0].kind, "choose_folder");
  EXPECT_EQ(utf8(dialogs.calls[0].text), "请选择MP3存放文件夹:");
  // The last choice is remembered for the next start; this run keeps its folder.
  EXPECT_EQ(ini(), "[列表]\r\n列表1=" + third.str() + "\r\n");
  EXPECT_EQ(utf8(state.music_folder), first.str());

  // Refresh rescans the folder the run started with and drops the appended ones.
  ui->raise(u::kMenuRefresh, shell::kMenuSelected);
  EXPECT_EQ(entries(u::kLocalList), std::vector<std::string>{"one"});
  EXPECT_EQ(paths(), std::vector<std::string>{first.str() + "/one.mp3"});
}

TEST_F(LocalListTest, FolderWithoutMp3IsReported) {
  TempDir empty;
  write_file(empty.path() / "cover.jpg", "x");
  fs::create_directory(empty.path() / "sub.mp3");
  start();
  const auto before = entries(u::kLocalList);
  dialogs.folder_answers = {gbk(empty.str())};
  ui->raise(u::kBrowseFolder, shell::kLeftUp);
  // The second call is the message box after the chooser; cover.jpg and the sub.mp3 folder do not
  // count as songs.
  ASSERT_EQ(dialogs.calls.size(), 2u);
  EXPECT_EQ(dialogs.calls[1].kind, "message_box");
  EXPECT_EQ(utf8(dialogs.calls[1].text), "您所选择的文件夹未包含mp3格式音乐，请重试！");
  EXPECT_EQ(utf8(dialogs.calls[1].extra), "请选择音乐文件夹");
  EXPECT_EQ(entries(u::kLocalList), before);
  // The folder is remembered in 列表.ini even though it holds no mp3.
  EXPECT_EQ(ini(), "[列表]\r\n列表1=" + empty.str() + "\r\n");
}

TEST_F(LocalListTest, CancelledChooserChangesNothing) {
  TempDir music;
  write_file(music.path() / "one.mp3", "x");
  // A comment line and a second section must come through byte for byte when a cancel writes
  // nothing.
  const std::string settings =
      gbk("; 设置\r\n[列表]\r\n列表1=" + music.str() + "\r\n[其他]\r\n键=值\r\n");
  write_file(home.path() / "列表.ini", settings);
  start();
  ASSERT_EQ(entries(u::kLocalList), std::vector<std::string>{"one"});
  ui->raise(u::kMenuAddFolder, shell::kMenuSelected);  // no answer queued: cancel
  ui->raise(u::kBrowseFolder, shell::kLeftUp);
  EXPECT_EQ(testing_support::read_file(home.path() / "列表.ini"), settings);
  EXPECT_EQ(entries(u::kLocalList), std::vector<std::string>{"one"});
  // Both calls are choosers, and neither cancel was followed by a message box.
  ASSERT_EQ(dialogs.calls.size(), 2u) << "no message after a cancel";
  EXPECT_EQ(dialogs.calls[1].kind, "choose_folder");
}

TEST_F(LocalListTest, AddSongTakesTheNameUpToItsFirstDot) {
  TempDir music;
  write_file(music.path() / "A.B.mp3", "x");
  write_file(music.path() / "noext", "x");
  start(music.str());
  ASSERT_EQ(entries(u::kLocalList), std::vector<std::string>{"A.B"});
  // Clearing first means the added song is the only entry, so its display text can be checked
  // alone.
  ui->raise(u::kMenuClear, shell::kMenuSelected);
  dialogs.file_answers = {gbk(music.str() + "/A.B.mp3")};
  ui->raise(u::kMenuAddSong, shell::kMenuSelected);
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].kind, "open_file");
  EXPECT_EQ(utf8(dialogs.calls[0].text), music.str()) << "starts in the music folder";
  EXPECT_EQ(dialogs.calls[0].extra, "*.mp3");
  // Add-song cuts the name at the first dot, so A.B.mp3 shows as "A" where the scan showed "A.B".
  EXPECT_EQ(entries(u::kLocalList), std::vector<std::string>{"A"});

  // A cancel adds nothing, not even the file chosen last time.
  ui->raise(u::kMenuAddSong, shell::kMenuSelected);
  // The previous answer was used up, so this cancel adds nothing.
  EXPECT_EQ(entries(u::kLocalList), (std::vector<std::string>{"A"}));
  EXPECT_EQ(paths(), (std::vector<std::string>{music.str() + "/A.B.mp3"}));

  // A name without "." has no display text and is not added.
  dialogs.file_answers = {gbk(music.str() + "/noext")};
  ui->raise(u::kMenuAddSong, shell::kMenuSelected);
  EXPECT_EQ(entries(u::kLocalList).size(), 1u);
  EXPECT_EQ(paths().size(), 1u);
}

TEST_F(LocalListTest, AddSongCancelledBeforeAnyChoiceAddsNothing) {
  start();
  ui->raise(u::kMenuAddSong, shell::kMenuSelected);
  EXPECT_TRUE(entries(u::kLocalList).empty());
  EXPECT_TRUE(paths().empty());
}

TEST_F(LocalListTest, ValuesStayPathPositionsAfterClearAndAdd) {
  TempDir music;
  write_file(music.path() / "one.mp3", "x");
  write_file(music.path() / "two.mp3", "x");
  start(music.str());
  ui->raise(u::kMenuClear, shell::kMenuSelected);
  EXPECT_TRUE(entries(u::kLocalList).empty());
  EXPECT_TRUE(paths().empty());
  // Clearing also leaves the now-playing label showing 欢迎使用.
  EXPECT_EQ(caption(u::kNowPlayingLabel), "欢迎使用");
  dialogs.file_answers = {gbk(music.str() + "/two.mp3")};
  ui->raise(u::kMenuAddSong, shell::kMenuSelected);
  dialogs.folder_answers = {gbk(music.str())};
  ui->raise(u::kMenuAddFolder, shell::kMenuSelected);
  // two.mp3 is added alone, then the folder adds one.mp3 and two.mp3 again, giving three entries
  // with values 1, 2 and 3.
  EXPECT_EQ(values(u::kLocalList), (std::vector<long long>{1, 2, 3}));
  // Each entry's first three letters must match the file its value points at. For example, entry 1
  // is "one", value 2, and path 1 is .../one.mp3.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(paths()[static_cast<std::size_t>(values(u::kLocalList)[i] - 1)].substr(
                  music.str().size() + 1, 3),
              entries(u::kLocalList)[i].substr(0, 3));
}

// "从列表中删除" takes the entry out of the list, never its file from the disk;
// the entries after it still play their own files. "添加本地歌曲" of a file the
// list holds selects it there instead of listing it twice.
TEST_F(LocalListTest, RemovingAnEntryKeepsItsFileAndAFileIsListedOnce) {
  TempDir music;
  for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) make_mp3(music.path(), name, 2000);
  start(music.str());
  select_entry(1);
  auto popup = [&] { ui->raise(u::kLocalList, shell::kRightUp, {5, 5, 0}); };
  ASSERT_TRUE(with_popup(popup, "从列表中删除"));
  // Only b's entry goes; the list's order is otherwise kept.
  EXPECT_EQ(entries(u::kLocalList), (std::vector<std::string>{"a", "c"}));
  EXPECT_TRUE(std::filesystem::exists(music.path() / "b.mp3")) << "the file stays on disk";
  EXPECT_EQ(paths().size(), 2u);
  // Index 1 is now c, so the double click must open c.mp3: after the removal, later entries still
  // reach their own paths.
  double_click_entry(1);
  EXPECT_EQ(utf8(ui->media_player(u::kMediaPlayer).file()), music.str() + "/c.mp3");
  ui->media_player(u::kMediaPlayer).close();

  dialogs.file_answers = {gbk(music.str() + "/a.mp3")};
  ui->raise(u::kMenuAddSong, shell::kMenuSelected);
  // a.mp3 is already listed, so the list stays unchanged and its entry, index 0, becomes current
  // instead.
  EXPECT_EQ(entries(u::kLocalList), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(number(u::kLocalList, shell::Prop::current_index), 0);
}

TEST_F(LocalListTest, PopupOffersBothPartsOfTheEntry) {
  TempDir music;
  for (const char* n : {"歌名 - 歌手.mp3", "a-b-c.mp3", "solo.mp3"})
    write_file(music.path() / n, "x");
  start(music.str());
  auto index_of = [&](const std::string& text) {
    auto all = entries(u::kLocalList);
    return static_cast<int>(std::find(all.begin(), all.end(), text) - all.begin());
  };
  auto popup = [&] { ui->raise(u::kLocalList, shell::kRightUp, {5, 5, 0}); };

  EXPECT_EQ(with_popup(popup), std::nullopt) << "no entry selected: no menu";

  struct Case {
    std::string entry;
    std::vector<MenuItem> items;
  };
  // The two search items show the first two pieces of the entry split at "-", trimmed of spaces.
  // "a-b-c" offers only a and b, and "solo" gets a disabled empty second item.
  const std::vector<Case> cases = {
      {"歌名 - 歌手",
       {{"添加本地歌曲", true},
        {"添加本地歌曲文件夹", true},
        {"刷新列表", true},
        {"清空列表", true},
        {"搜索：歌名", true},
        {"搜索：歌手", true},
        {"从列表中删除", true}}},
      {"a-b-c",
       {{"添加本地歌曲", true},
        {"添加本地歌曲文件夹", true},
        {"刷新列表", true},
        {"清空列表", true},
        {"搜索：a", true},
        {"搜索：b", true},
        {"从列表中删除", true}}},
      {"solo",
       {{"添加本地歌曲", true},
        {"添加本地歌曲文件夹", true},
        {"刷新列表", true},
        {"清空列表", true},
        {"搜索：solo", true},
        {"搜索：", false},
        {"从列表中删除", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    select_entry(index_of(c.entry));
    EXPECT_EQ(with_popup(popup), c.items);
  }
}

TEST_F(LocalListTest, SearchItemsSearchTheirPiece) {
  testing_support::RecordingServer catalogue;
  catalogue.set_handler([](const testing_support::RecordedRequest&) {
    // Every request is answered with an empty result, so only the requests themselves are checked.
    return testing_support::Reply::text(R"({"code":200,"data":{"total":"0","list":[]}})");
  });
  TempDir music;
  write_file(music.path() / "歌名 - 歌手.mp3", "x");
  start(music.str());
  // The catalogue base comes from the environment and is set here, before any search is raised.
  setenv("TUNEWELL_CATALOGUE_BASE", catalogue.base_url().c_str(), 1);
  select_entry(0);
  auto popup = [&] { ui->raise(u::kLocalList, shell::kRightUp, {5, 5, 0}); };

  ASSERT_TRUE(with_popup(popup, "搜索：歌名"));
  // The search box gets the piece untrimmed, with the space before the dash, while the menu item
  // showed it trimmed.
  EXPECT_EQ(caption(u::kSearchBox), "歌名 ");
  ASSERT_EQ(catalogue.request_count(), 1u);
  // The request's key parameter must carry the piece as percent-encoded UTF-8.
  EXPECT_NE(catalogue.requests()[0].target().find("key=%E6%AD%8C%E5%90%8D"), std::string::npos)
      << catalogue.requests()[0].target();

  ASSERT_TRUE(with_popup(popup, "搜索：歌手"));
  EXPECT_EQ(caption(u::kSearchBox), " 歌手");
  // Each search item sends exactly one request.
  ASSERT_EQ(catalogue.request_count(), 2u);
  // The second piece must appear percent-encoded in the target too.
  EXPECT_NE(catalogue.requests()[1].target().find("%E6%AD%8C%E6%89%8B"), std::string::npos)
      << catalogue.requests()[1].target();
}

}  // namespace
}  // namespace player_test
