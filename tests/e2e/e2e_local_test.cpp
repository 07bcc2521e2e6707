// The local side as a user meets it: downloading a track into the music folder
// and playing it again from the local list, and choosing a local folder with the
// folder chooser, which the settings file remembers; the desktop's own
// choosers where a file chooser portal runs.
#include <algorithm>

#include "e2e_fixture.h"
#include "helper_process.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
namespace mw = main_window;
using testing_support::read_file;
using testing_support::write_file;

class LocalMusicTest : public EndToEndTest {
 protected:
  fs::path settings_file() const { return home() / "列表.ini"; }
  // The settings file as the player writes it: GBK, Windows line ends.
  std::string settings_naming(const fs::path& folder) const {
    return to_gbk("[列表]\r\n列表1=" + folder.string() + "\r\n");
  }
  bool has_open(const fs::path& file) const {
    const auto open = open_files(player_->pid());
    return std::find(open.begin(), open.end(), file) != open.end();
  }
};

TEST_F(LocalMusicTest, DownloadsATrackAndPlaysItAgainFromTheLocalList) {
  const fs::path folder = scratch() / "下载的歌";
  fs::create_directories(folder);
  write_file(settings_file(), settings_naming(folder));
  ASSERT_NO_FATAL_FAILURE(start_player());
  EXPECT_EQ(local_row_ink(capture_main("empty-local-list"), 0), 0);

  std::size_t mark = log_mark();
  search_for(kHarborTwo.name);
  ASSERT_TRUE(wait_request(mark, search_request(kHarborTwo.name, 1)));
  ASSERT_TRUE(row_shown(mw::kResultsList, 0, "found"));
  // Right-click the row, then the menu's second item, "下载歌曲".
  const std::size_t windows = find_windows(player_->pid(), ".*").size();
  click(on_main(mw::list_view_row(mw::kResultsList, 0)), 3);
  ASSERT_TRUE(poll_until([&] { return find_windows(player_->pid(), ".*").size() > windows; }, 3s))
      << "no popup menu";
  press_keys("Down Down Return");

  const std::string base = kHarborTwo.name + " - " + kHarborTwo.artist;
  const fs::path mp3 = folder / (base + ".mp3");
  const fs::path lrc = folder / (base + ".lrc");
  const std::string original = read_file(library() / kHarborTwo.file);
  ASSERT_TRUE(poll_until([&] { return fs::exists(lrc) && read_file(mp3) == original; }, 15s))
      << "no complete " << mp3 << " beside its lyric";
  const std::string lyric = read_file(lrc);
  EXPECT_NE(lyric.find(kLyricLines[0]), std::string::npos) << lyric;
  EXPECT_NE(lyric.find(kLyricLines[1]), std::string::npos) << lyric;
  EXPECT_LT(lyric.find(kLyricLines[0]), lyric.find(kLyricLines[1])) << lyric;
  EXPECT_EQ(read_file(settings_file()), settings_naming(folder)) << "the folder was asked again";
  std::vector<fs::path> in_folder;
  for (const auto& e : fs::directory_iterator(folder)) in_folder.push_back(e.path().filename());
  EXPECT_EQ(in_folder.size(), 2u) << "only the track and its lyric are written";

  // The new file is the local list's first entry; a double-click plays it from disk.
  click(on_main(mw::kLocalPageTab));
  ASSERT_TRUE(poll_until([&] { return local_row_ink(capture_main("local-list"), 0) > 30; }, 5s))
      << "the download is not in the local list";
  mark = log_mark();
  double_click(on_main(mw::local_list_row(0)));
  ASSERT_TRUE(poll_until([&] { return has_open(mp3); }, 10s)) << "the local file was not opened";
  ASSERT_TRUE(stream_is(false, 10s)) << "no running audio stream of the player";
  EXPECT_TRUE(poll_until(
      [&] {
        return capture_lyric("local-lyric").count({0, 0, 1000, 60}, is_lyric_fill) > 50;
      },
      5s))
      << "the downloaded lyric is not shown";
  EXPECT_TRUE(requests_since(mark).empty()) << "playing a local file asked the service";
}

TEST_F(LocalMusicTest, ChoosesAFolderThatTheNextStartRemembers) {
  const fs::path folder = scratch() / "本地 音乐";
  fs::create_directories(folder);
  fs::copy_file(library() / kHarborOne.file, folder / kHarborOne.file);
  fs::copy_file(library() / kNightSignal.file, folder / kNightSignal.file);
  ASSERT_NO_FATAL_FAILURE(start_player());

  click(on_main(mw::kFolderPicture));
  const std::optional<WindowId> chooser = player_->wait_window("浏览文件夹", 5s);
  ASSERT_TRUE(chooser) << "no folder chooser";
  ASSERT_TRUE(poll_until([&] { return window_viewable(*chooser); }, 5s)) << "chooser not shown";
  // The chooser's path box (Alt+F), then Enter for its OK button. A slow
  // (sanitized) player may map the chooser before it takes keys, so the keys
  // go again until the paste is taken; Ctrl+A makes a second paste replace.
  const auto enter_path = [&] {
    run_command("xdotool windowfocus --sync " + std::to_string(*chooser));
    press_keys("alt+f ctrl+a");
    return paste_text(folder.string(), 3s);
  };
  ASSERT_TRUE(poll_until(enter_path, 15s, 0ms)) << "the chooser did not take the path";
  press_keys("Return");
  ASSERT_TRUE(poll_until([&] { return read_file(settings_file()) == settings_naming(folder); }, 5s))
      << "settings file: " << read_file(settings_file());

  const auto listed = [&](const std::string& label) {
    return poll_until(
        [&] {
          const Picture shot = capture_main(label);
          return local_row_ink(shot, 0) > 30 && local_row_ink(shot, 1) > 30 &&
                 local_row_ink(shot, 2) == 0;
        },
        5s);
  };
  ASSERT_TRUE(listed("chosen")) << "the local list does not show the folder's two tracks";
  double_click(on_main(mw::local_list_row(0)));
  ASSERT_TRUE(poll_until(
      [&] { return has_open(folder / kHarborOne.file) || has_open(folder / kNightSignal.file); },
      10s))
      << "no file of the chosen folder was opened";
  ASSERT_TRUE(stream_is(false, 10s)) << "no running audio stream of the player";

  // Closed and started again, the player lists the remembered folder at once.
  click(on_main(mw::kCloseLabel));
  ASSERT_EQ(player_->wait_exit(20s), std::optional<int>(0));
  // The session comes back too: the track played last waits selected (its row
  // highlighted, its text in the selection's colour), the other as before.
  ASSERT_NO_FATAL_FAILURE(start_player());
  const auto is_text = [](int r, int g, int) { return r < 140 && g < 140; };
  EXPECT_TRUE(poll_until(
      [&] {
        const Picture shot = capture_main("remembered");
        const Point first = mw::local_list_row(0);
        return shot.count(
                   {mw::kLocalList.x, first.y - mw::kRowHeight / 2 + 2, 200, mw::kRowHeight - 4},
                   is_text) > 30 &&
               local_row_ink(shot, 1) > 30 && local_row_ink(shot, 2) == 0;
      },
      5s))
      << "the next start does not list the chosen folder";
}

// The stand-in for the desktop's file chooser portal (fake_file_portal), for
// one test: its answers in order, its log of the calls it took.
class FilePortal {
 public:
  FilePortal(const fs::path& log, const std::vector<std::string>& answers)
      : log_(log), process_([&] {
          std::vector<std::string> args{FAKE_FILE_PORTAL, log.string()};
          args.insert(args.end(), answers.begin(), answers.end());
          return args;
        }()) {}

  bool ready() const {
    const auto all = lines_of(log_);
    return !all.empty() && all[0] == "ready";
  }
  // The OpenFile calls taken so far, one line each.
  std::vector<std::string> calls() const {
    std::vector<std::string> all = lines_of(log_);
    if (!all.empty() && all[0] == "ready") all.erase(all.begin());
    return all;
  }

 private:
  fs::path log_;
  HelperProcess process_;
};

TEST_F(LocalMusicTest, ChoosersAreTheDesktopsWhereAFileChooserPortalRuns) {
  require_session_bus();
  const fs::path folder = scratch() / "门户 音乐";
  const fs::path elsewhere = scratch() / "别处";
  fs::create_directories(folder);
  fs::create_directories(elsewhere);
  fs::copy_file(library() / kHarborOne.file, folder / kHarborOne.file);
  fs::copy_file(library() / kNightSignal.file, folder / kNightSignal.file);
  fs::copy_file(library() / kHarborTwo.file, elsewhere / kHarborTwo.file);
  // The user picks the folder, then cancels a second pick, then picks a song
  // from outside the folder.
  FilePortal portal(scratch() / "portal.log",
                    {folder.string(), "cancel", (elsewhere / kHarborTwo.file).string()});
  ASSERT_TRUE(poll_until([&] { return portal.ready(); }, 10s)) << "the portal did not start";
  ASSERT_NO_FATAL_FAILURE(start_player());

  click(on_main(mw::kFolderPicture));
  ASSERT_TRUE(
      poll_until([&] { return read_file(settings_file()) == settings_naming(folder); }, 10s))
      << "settings file: " << read_file(settings_file());
  ASSERT_EQ(portal.calls().size(), 1u);
  const std::string folder_call = portal.calls()[0];
  for (const std::string& field :
       {std::string("title=请选择MP3存放文件夹 "), std::string("directory=yes"),
        std::string("modal=yes"), std::string("parent=x11:")})
    EXPECT_NE(folder_call.find(field), std::string::npos) << field << " not in " << folder_call;
  EXPECT_TRUE(find_windows(player_->pid(), "浏览文件夹").empty())
      << "the program's own chooser opened too";
  // Rows from `first` on read as text (a selected row is drawn otherwise);
  // the row after the last is empty.
  const auto listed = [&](int first, int rows) {
    return poll_until(
        [&] {
          const Picture shot = capture_main("portal-" + std::to_string(rows));
          for (int r = first; r < rows; ++r)
            if (local_row_ink(shot, r) <= 30) return false;
          return local_row_ink(shot, rows) == 0;
        },
        5s);
  };
  ASSERT_TRUE(listed(0, 2)) << "the local list does not show the chosen folder's two tracks";

  // A cancelled pick keeps the folder.
  click(on_main(mw::kFolderPicture));
  ASSERT_TRUE(poll_until([&] { return portal.calls().size() == 2; }, 10s));

  // "添加本地歌曲" from the list's menu: the file chooser opens in the music
  // folder, offers the files the library plays, and its song joins the list.
  const std::size_t windows = find_windows(player_->pid(), ".*").size();
  click(on_main(mw::local_list_row(0)), 3);
  ASSERT_TRUE(poll_until([&] { return find_windows(player_->pid(), ".*").size() > windows; }, 3s))
      << "no popup menu";
  press_keys("Down Return");
  ASSERT_TRUE(poll_until([&] { return portal.calls().size() == 3; }, 10s));
  const std::string file_call = portal.calls()[2];
  for (const std::string& field :
       {std::string("directory=no"), "folder=" + folder.string() + " ", std::string("*.mp3")})
    EXPECT_NE(file_call.find(field), std::string::npos) << field << " not in " << file_call;
  ASSERT_TRUE(listed(1, 3)) << "the song picked from elsewhere is not listed";
  EXPECT_EQ(read_file(settings_file()), settings_naming(folder)) << "the cancel changed the folder";
  EXPECT_TRUE(find_windows(player_->pid(), "打开").empty())
      << "the program's own dialog opened too";
}

}  // namespace
}  // namespace e2e
