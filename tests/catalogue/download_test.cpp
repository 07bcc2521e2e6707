// "下载歌曲" through the real main window: the real tunewell-catalogue for the
// normal path, a recording server for the replies that go wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalogue/charts.h"
#include "catalogue/download.h"
#include "catalogue_harness.h"
#include "main_window_fixture.h"
#include "net/scoped_env.h"
#include "platform/profile.h"
#include "support/recording_server.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using catalogue_test::gbk;
using catalogue_test::MainWindowTest;
using catalogue_test::utf8;
using testing_support::read_file;
using testing_support::RecordingServer;
using testing_support::Reply;
using testing_support::write_file;
namespace units = shell::units;

// Helpers around the main window. The remembered download folder lives in 列表.ini under the test
// home, and its names are passed through gbk(). Test rows go into the search list and are
// downloaded from there.
class Download : public MainWindowTest {
 protected:
  // Reads key 列表1 of section 列表 with an empty default and a 10240 size, and converts the result
  // back with utf8().
  std::string remembered_folder() const {
    return utf8(platform::read_profile_string(gbk(home.str() + "/列表.ini"), gbk("列表"),
                                              gbk("列表1"), "", 10240));
  }
  // Stores the folder where the download step reads it. The DownloadFailures tests rely on this to
  // see no chooser call.
  void remember_folder(const fs::path& folder) {
    ASSERT_TRUE(platform::write_profile_string(gbk(home.str() + "/列表.ini"), gbk("列表"),
                                               gbk("列表1"), gbk(folder.string())));
  }
  // Selects (adding when asked) a row of the search list and downloads it.
  void download_row(int row) {
    // The search list is on tab 0. The row is selected and the download menu item acted on.
    // finish_downloads() then runs before the caller checks the disk.
    show_tab(0);
    select_row(units::kSearchList, row);
    act(units::kMenuDownload, shell::kMenuSelected);
    finish_downloads();
  }
  // Appends a row with the rid in column 0 and song and singer, passed through gbk(), in columns 1
  // and 2. Returns the new row's index.
  int put_row(const std::string& rid, const std::string& song, const std::string& singer) {
    const int r = ui->row_add(units::kSearchList);
    ui->cell_set(units::kSearchList, r, 0, rid);
    ui->cell_set(units::kSearchList, r, 1, gbk(song));
    ui->cell_set(units::kSearchList, r, 2, gbk(singer));
    return r;
  }
  // Each local-list entry as "text=value", such as "X - Y=1", so an entry's text and its number
  // are checked together.
  std::vector<std::string> local_list() const {
    std::vector<std::string> items;
    for (int i = 0; i < ui->list_count(units::kLocalList); ++i)
      items.push_back(utf8(ui->list_text(units::kLocalList, i)) + "=" +
                      std::to_string(ui->list_value(units::kLocalList, i)));
    return items;
  }
  // state.local_song_paths in stored order, converted with utf8().
  std::vector<std::string> local_paths() const {
    std::vector<std::string> paths;
    for (const auto& p : state.local_song_paths.items()) paths.push_back(utf8(p));
    return paths;
  }
  // Paths of every regular file below root, including subfolders, relative to root. A set is used
  // so order does not matter, and directories are left out.
  static std::set<std::string> files_under(const fs::path& root) {
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file()) files.insert(fs::relative(e.path(), root).string());
    return files;
  }
};

// Against the real catalogue service.
class DownloadFromCatalogue : public Download {
 protected:
  // X - Y.mp3 has a lyric file beside it. Z.mp3 has none and is saved as "Z - W.mp3". The service
  // must be running before start() so that the first and third bases point at it.
  void SetUp() override {
    catalogue_test::make_mp3(music.path() / "X - Y.mp3", {"X", "Y", "Album", 2.0});
    write_file(music.path() / "X - Y.lrc", "[00:01.50]A\n[00:03.20]风\n");
    catalogue_test::make_mp3(music.path() / "Z.mp3", {"Z", "W", "", 1.0, 5});
    service = std::make_unique<catalogue_test::Catalogue>(music.path(), work.path());
    ASSERT_TRUE(service->running());
    start(service->base(), catalogue_test::dead_base(), service->base());
  }
  // Searches for `keyword` and downloads the first row found.
  void search_and_download(const std::string& keyword) {
    // Searches with Enter and fails the test if no row came back.
    type_keyword(keyword);
    press_enter();
    ASSERT_GE(ui->row_count(units::kSearchList), 1) << keyword;
    download_row(0);
  }

  testing_support::TempDir music;
  testing_support::TempDir work;
  std::unique_ptr<catalogue_test::Catalogue> service;
};

TEST_F(DownloadFromCatalogue, FirstDownloadAsksForTheFolderOnceThenItIsRemembered) {
  const fs::path folder = home.path() / "我的音乐";
  fs::create_directories(folder);
  // The one answer for the single chooser call expected below.
  dialogs.folder_answers.push_back(gbk(folder.string()));
  // Kept so the last check shows that a successful download leaves the now-playing caption as it
  // was.
  const std::string before = caption_of(units::kNowPlayingLabel);

  search_and_download("X");
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].kind, "choose_folder");
  EXPECT_EQ(utf8(dialogs.calls[0].text), "请选择MP3存放文件夹:");
  EXPECT_EQ(remembered_folder(), folder.string());
  EXPECT_EQ(utf8(state.music_folder), folder.string());
  EXPECT_EQ(read_file(folder / "X - Y.mp3"), read_file(music.path() / "X - Y.mp3"));
  // The lyric as the service sent it: "[" time "]" line, nothing between, UTF-8.
  EXPECT_EQ(read_file(folder / "X - Y.lrc"), "[1.5]A[3.2]风");
  // Entry values count up from 1, so the second distinct track gets 2.
  EXPECT_EQ(local_list(), (std::vector<std::string>{"X - Y=1"}));
  EXPECT_EQ(local_paths(), (std::vector<std::string>{folder.string() + "/X - Y.mp3"}));
  EXPECT_EQ(caption_of(units::kNowPlayingLabel), before);

  // Later downloads go to the same folder without asking; a track without a
  // lyric gets no lyric file (no empty one); the same track again overwrites
  // its file and stays one entry.
  search_and_download("Z");
  search_and_download("X");
  EXPECT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(read_file(folder / "Z - W.mp3"), read_file(music.path() / "Z.mp3"));
  EXPECT_FALSE(fs::exists(folder / "Z - W.lrc"));
  // X downloaded a second time is still one entry, keeping its value 1.
  EXPECT_EQ(local_list(), (std::vector<std::string>{"X - Y=1", "Z - W=2"}));
  EXPECT_EQ(local_paths(), (std::vector<std::string>{folder.string() + "/X - Y.mp3",
                                                     folder.string() + "/Z - W.mp3"}));
  // Only the files written are present; Z has no .lrc.
  EXPECT_EQ(files_under(folder),
            (std::set<std::string>{"X - Y.mp3", "X - Y.lrc", "Z - W.mp3"}));
}

// No chooser answer is queued, yet the chooser is still called once. The folder then falls back to
// Tunewell under the music directory named in the test's own user-dirs.dirs.
TEST_F(DownloadFromCatalogue, ACancelledChooserSavesIntoTunewellInTheUserMusicFolder) {
  // The user's music folder as user-dirs.dirs names it, in a home of the test's own.
  testing_support::TempDir user;
  // HOME points at a temporary directory and XDG_CONFIG_HOME is unset, so the config file is
  // looked for under $HOME/.config.
  net_tests::ScopedEnv user_home("HOME", user.str());
  net_tests::ScopedEnv user_config("XDG_CONFIG_HOME", std::nullopt);
  write_file(user.path() / ".config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/音乐\"\n");
  const fs::path folder = user.path() / "音乐/Tunewell";

  search_and_download("X");
  ASSERT_EQ(dialogs.calls.size(), 1u);
  // The remembered folder keeps a trailing slash. The stored track path therefore has a doubled
  // slash before the file name.
  EXPECT_EQ(remembered_folder(), folder.string() + "/");
  EXPECT_EQ(read_file(folder / "X - Y.mp3"), read_file(music.path() / "X - Y.mp3"));
  EXPECT_EQ(read_file(folder / "X - Y.lrc"), "[1.5]A[3.2]风");
  EXPECT_EQ(local_paths(), (std::vector<std::string>{folder.string() + "//X - Y.mp3"}));
  search_and_download("Z");
  EXPECT_EQ(dialogs.calls.size(), 1u);
  EXPECT_TRUE(fs::exists(folder / "Z - W.mp3"));
  // Nothing beside the settings file but the settings file.
  EXPECT_EQ(files_under(home.path()), (std::set<std::string>{"列表.ini"}));
}

// Against a recording server whose replies go wrong on purpose.
class DownloadFailures : public Download {
 protected:
  // The folder is remembered before start, so no chooser appears. The server serves one track body
  // and one lyric reply, and each test sets the link reply through link_to.
  void SetUp() override {
    folder = home.path() / "music";
    fs::create_directories(folder);
    remember_folder(folder);
    server.route("/good.mp3", Reply::text("ID3 new track bytes"));
    server.route("/newh5/singles/songinfoandlrc",
                 Reply::text(R"({"data":{"lrclist":[{"lineLyric":"new","time":"2.0"}]}})"));
    // The server is the first and third base; the second is unreachable.
    start(server.base_url(), catalogue_test::dead_base(), server.base_url());
  }
  // Sets the link endpoint's reply; a later call changes it for the downloads that follow.
  void link_to(const std::string& json) { server.route("/api/music/link", Reply::text(json)); }

  fs::path folder;
  RecordingServer server;
};

TEST_F(DownloadFailures, AFailedDownloadKeepsTheEarlierFilesAddsNothingAndSaysSo) {
  // A 100000-byte body cut after 40000 bytes.
  Reply cut = Reply::text(std::string(100000, 'x'));
  cut.fault = Reply::Fault::cut_body;
  cut.fault_at = 40000;
  server.route("/cut.mp3", cut);
  struct Case {
    const char* what;
    std::string link_reply;
    std::string reason;
  };
  // Each case pairs a link reply with the reason shown in the caption. A JSON error and a non-JSON
  // body both mean no link, a missing file is a server error, and a cut body is a broken
  // connection.
  const Case cases[] = {
      {"unknown track", R"({"code":404,"msg":"not found"})", "没有下载链接"},
      {"link to a missing file", R"({"data":")" + server.base_url() + R"(/missing.mp3"})",
       "服务返回错误"},
      {"connection cut half-way", R"({"data":")" + server.base_url() + R"(/cut.mp3"})", "连接中断"},
      {"not JSON", "<html>", "没有下载链接"},
  };
  const int r = put_row("1", "X", "Y");
  for (const auto& c : cases) {
    // The earlier files are rewritten before each case, so every case starts from the same disk.
    write_file(folder / "X - Y.mp3", "good old track");
    write_file(folder / "X - Y.lrc", "[1]good");
    link_to(c.link_reply);
    download_row(r);
    EXPECT_EQ(read_file(folder / "X - Y.mp3"), "good old track") << c.what;
    EXPECT_EQ(read_file(folder / "X - Y.lrc"), "[1]good") << c.what;
    // No temporary or partial file may remain beside the earlier files.
    EXPECT_EQ(files_under(folder), (std::set<std::string>{"X - Y.mp3", "X - Y.lrc"})) << c.what;
    EXPECT_TRUE(local_list().empty()) << c.what;
    EXPECT_TRUE(state.local_song_paths.empty()) << c.what;
    EXPECT_EQ(caption_of(units::kNowPlayingLabel), "下载失败：X - Y（" + c.reason + "）") << c.what;
  }
  // A dead catalogue fails the same way.
  setenv("TUNEWELL_CATALOGUE_BASE", catalogue_test::dead_base().c_str(), 1);
  // With the catalogue base unreachable, the reason becomes the connection failure. No chooser
  // appears, because the folder is remembered.
  download_row(r);
  EXPECT_EQ(read_file(folder / "X - Y.mp3"), "good old track");
  EXPECT_EQ(caption_of(units::kNowPlayingLabel), "下载失败：X - Y（无法连接服务）");
  EXPECT_TRUE(local_list().empty());
  EXPECT_TRUE(dialogs.calls.empty());
}

// Each outcome replaces the one before: failures of downloads queued together
// are counted, not told only for the last, and a success after them leaves
// nothing of them on the line.
TEST_F(DownloadFailures, FailuresQueuedTogetherAreCountedAndASuccessClearsThem) {
  // Every link fails. Three downloads queued before finish_downloads() give one counted caption,
  // not just the last failure.
  link_to(R"({"code":404,"msg":"not found"})");
  show_tab(0);
  for (const char* rid : {"1", "2", "3"}) {
    select_row(units::kSearchList, put_row(rid, std::string("S") + rid, "Y"));
    // No finish_downloads() runs between these calls, so all three are queued before any result
    // arrives.
    ui->raise(units::kMenuDownload, shell::kMenuSelected);
  }
  finish_downloads();
  EXPECT_EQ(caption_of(units::kNowPlayingLabel), "3 首下载失败");
  // Asked for one at a time, each failure is told as itself.
  download_row(0);
  EXPECT_EQ(caption_of(units::kNowPlayingLabel), "下载失败：S1 - Y（没有下载链接）");
  link_to(R"({"data":")" + server.base_url() + R"(/good.mp3"})");
  // A success leaves the caption empty, replacing the failure text.
  download_row(1);
  EXPECT_EQ(read_file(folder / "S2 - Y.mp3"), "ID3 new track bytes");
  EXPECT_EQ(caption_of(units::kNowPlayingLabel), "");
}

// A 503 from the lyric endpoint keeps the old lyric, while the track is still replaced and listed.
TEST_F(DownloadFailures, AFailedLyricRequestKeepsTheEarlierLyricFile) {
  write_file(folder / "X - Y.lrc", "[1]good");
  link_to(R"({"data":")" + server.base_url() + R"(/good.mp3"})");
  server.route("/newh5/singles/songinfoandlrc", Reply::text("busy", 503));
  download_row(put_row("1", "X", "Y"));
  EXPECT_EQ(read_file(folder / "X - Y.mp3"), "ID3 new track bytes");
  EXPECT_EQ(read_file(folder / "X - Y.lrc"), "[1]good");
  EXPECT_EQ(local_list(), (std::vector<std::string>{"X - Y=1"}));
}

// The track saved and its lyric not (the lyric file cannot be written): the
// line says what is on the disk, not a failure and not a plain success.
TEST_F(DownloadFailures, ATrackSavedWithoutItsLyricSaysSo) {
  // A directory with the lyric file's name makes the lyric write fail while the track write
  // succeeds.
  fs::create_directories(folder / "X - Y.lrc");  // where the lyric would go
  link_to(R"({"data":")" + server.base_url() + R"(/good.mp3"})");
  download_row(put_row("1", "X", "Y"));
  EXPECT_EQ(read_file(folder / "X - Y.mp3"), "ID3 new track bytes");
  EXPECT_EQ(local_list(), (std::vector<std::string>{"X - Y=1"}));
  EXPECT_EQ(caption_of(units::kNowPlayingLabel), "已下载：X - Y（歌词未能保存）");
}

// Slashes and control characters in names become '_', so every file lands directly in the folder.
// "../../../evil" becomes ".._.._.._evil", and ".." with ".." stays the plain name ".. - ...mp3".
TEST_F(DownloadFailures, HostileNamesStayInsideTheMusicFolder) {
  link_to(R"({"data":")" + server.base_url() + R"(/good.mp3"})");
  download_row(put_row("1", "../../../evil", "x/../../y"));
  download_row(put_row("2", std::string("a\x01") + "b", "/"));
  download_row(put_row("3", "..", ".."));
  EXPECT_EQ(files_under(home.path()),
            (std::set<std::string>{"列表.ini", "music/.._.._.._evil - x_.._.._y.mp3",
                                   "music/.._.._.._evil - x_.._.._y.lrc", "music/a_b - _.mp3",
                                   "music/a_b - _.lrc", "music/.. - ...mp3", "music/.. - ...lrc"}));
  EXPECT_EQ(read_file(folder / "a_b - _.mp3"), "ID3 new track bytes");
  EXPECT_EQ(read_file(folder / "a_b - _.lrc"), "[2.0]new");
  EXPECT_EQ(local_list(),
            (std::vector<std::string>{".._.._.._evil - x_.._.._y=1", "a_b - _=2", ".. - ..=3"}));
}

// A chart whose names arrive as markup, downloaded twice.
TEST_F(DownloadFailures, ChartNamesAreTextInTheRowTheFileAndTheListOnce) {
  // The names in this chart reply carry HTML entities, and so does the picture link.
  server.route("/api/www/bang/bang/musicList",
               Reply::text(R"({"data":{"musicList":[{"rid":7,"name":"Golden&nbsp;Hour",)"
                           R"("artist":"Lin &amp; Wei&#x2F;Mia&#39;s","songTimeMinutes":"03:10",)"
                           R"("pic":"http://img.test/a&amp;b.jpg"}]}})"));
  server.route("/newh5/singles/songinfoandlrc",
               Reply::text(R"({"data":{"lrclist":[{"lineLyric":"I&apos;m here","time":"2.0"}]}})"));
  link_to(R"({"data":")" + server.base_url() + R"(/good.mp3"})");
  setenv("TUNEWELL_KUWO_WEB_BASE", server.base_url().c_str(), 1);
  catalogue::load_chart(*ui, 93, "r", units::kChartSoaringList);
  settle();
  ASSERT_EQ(ui->row_count(units::kChartSoaringList), 1);
  // Name and artist are decoded once: &nbsp; to a space, &amp; to &, &#x2F; to / and &#39; to an
  // apostrophe. The picture link keeps &amp;.
  EXPECT_EQ(row(units::kChartSoaringList, 0),
            (std::vector<std::string>{"7", "Golden Hour", "Lin & Wei/Mia's", "03:10",
                                      "http://img.test/a&amp;b.jpg"}))
      << "names decoded once; the picture link stays as sent";

  // The same chart row is downloaded twice from the chart tab.
  for (int time = 0; time < 2; ++time) {
    show_tab(2);
    select_row(units::kChartSoaringList, 0);
    act(units::kMenuDownload, shell::kMenuSelected);
    finish_downloads();
  }
  // The decoded '/' in the artist becomes '_' in the file names.
  EXPECT_EQ(files_under(folder), (std::set<std::string>{"Golden Hour - Lin & Wei_Mia's.mp3",
                                                        "Golden Hour - Lin & Wei_Mia's.lrc"}));
  // The lyric's entity is decoded too, and its time "2.0" is kept as sent.
  EXPECT_EQ(read_file(folder / "Golden Hour - Lin & Wei_Mia's.lrc"), "[2.0]I'm here");
  EXPECT_EQ(local_list(), (std::vector<std::string>{"Golden Hour - Lin & Wei_Mia's=1"}))
      << "a repeated download is listed once";
}

// The folder is remembered with a trailing slash. Downloading the already-scanned X - Y must
// replace its file without adding a second entry.
TEST_F(DownloadFailures, ATrackListedByTheScanIsNotListedAgainByItsDownload) {
  link_to(R"({"data":")" + server.base_url() + R"(/good.mp3"})");
  write_file(folder / "X - Y.mp3", "old");
  remember_folder(folder.string() + "/");  // as a cancelled first prompt leaves it
  state.music_folder = gbk(folder.string() + "/");
  // Refresh scans the folder and lists the old file as entry 1.
  act(units::kMenuRefresh, shell::kMenuSelected);
  ASSERT_EQ(local_list(), (std::vector<std::string>{"X - Y=1"}));
  download_row(put_row("1", "X", "Y"));
  EXPECT_EQ(read_file(folder / "X - Y.mp3"), "ID3 new track bytes");
  EXPECT_EQ(local_list(), (std::vector<std::string>{"X - Y=1"}));
}

// Percent is truncated to whole numbers and capped at 100: 505 of 1000 gives 50%, and 2000 of 1000
// gives 100%. With an unknown total (-1), whole megabytes are shown from 1 MB up, so 3 MB plus 5
// bytes gives "3 MB"; below that, only the name is shown.
TEST(DownloadProgress, TheLabelTextNamesTheTrackAndHowFarItIs) {
  struct Case {
    long long received;
    long long total;
    std::string text;
  };
  const Case cases[] = {
      {0, 1000, "正在下载：X - Y 0%"},
      {505, 1000, "正在下载：X - Y 50%"},
      {1000, 1000, "正在下载：X - Y 100%"},
      {2000, 1000, "正在下载：X - Y 100%"},
      {0, -1, "正在下载：X - Y"},
      {1024 * 1024 - 1, -1, "正在下载：X - Y"},
      {3 * 1024 * 1024 + 5, -1, "正在下载：X - Y 3 MB"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(utf8(catalogue::download_progress_text(gbk("X - Y"), c.received, c.total)), c.text);
}

}  // namespace
