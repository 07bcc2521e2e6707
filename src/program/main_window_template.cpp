// The main window: top bar with the search box, the left column (local list and
// play queue), the right-hand tab control (search results, two charts, the lyric), the
// player bar, the hidden value holders, the non-visual units and both menus.
#include "program/handler_ids.h"
#include "program/units.h"
#include "program/windows.h"
#include "shell/events.h"

// Each unit names only the properties it has; g++ 12 warns about every member a
// designated initializer leaves to its default, which is the point here.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace shell {
namespace {

using H = HandlerId;
using namespace units;

// Face for lists, the search box and most labels; each use gives it a size, and some a weight, as
// in {kListFont, 14, 500} on the now-playing label.
constexpr std::u8string_view kListFont = u8"微软雅黑";
// Face for the two title captions only: the column heading at size 19, weight 500, and the top
// bar's title at size 13, weight 700.
constexpr std::u8string_view kTitleFont = u8"腾祥范笑歌楷书简繁合集";

// Used by the column heading and the now-playing label.
constexpr std::uint32_t kInk = 0x2D3047;       // dark text on white
// Used only by the right-aligned time label in the bottom bar.
constexpr std::uint32_t kMutedInk = 0x8A8FA8;  // secondary text
// Used by the top bar's title and by its close and minimise labels.
constexpr std::uint32_t kOnBar = 0xFFFFFF;     // text on the top bar
// Softer text on the bars, used by both credit labels.
constexpr std::uint32_t kOnBarSoft = 0xDADCFF;

// The columns of a track record (ID, picture and album hidden); the queue has
// its own widths.
std::vector<Column> tab_list_columns(int duration_width) {
  // Six columns shared by the search and chart lists. Width 0 keeps ID, singer picture and album
  // in each row without showing them. Only the duration width varies: the charts pass 80 and the
  // search list passes 50, so a chart shows 280 + 200 + 80 = 560 of visible column width.
  return {{u8"ID", 0},       {u8"歌曲名", 280}, {u8"歌手", 200}, {u8"时长", duration_width},
          {u8"歌手图片", 0}, {u8"专辑", 0}};
}

// Keeps the same six columns in the same order as tab_list_columns, so each field has the same
// column index in both. Here only the title (200) and the centred duration (50) are visible, 250
// in all against the queue's 252 width.
std::vector<Column> queue_columns() {
  return {{u8"ID", 0},       {u8"歌曲名", 200}, {u8"歌手", 0}, {u8"时长", 50, Align::center},
          {u8"歌手图片", 0}, {u8"专辑", 0}};
}

// The search results also load their next page when scrolled to the end.
UnitTemplate search_list(UnitTemplate list) {
  // Takes the template by value and appends to its event list, so the three handlers from tab_list
  // stay in place. Only the search list gets the scroll-to-end handler.
  list.events.push_back({kListScrolledToEnd, H::search_list_end});
  return list;
}

// Builds one of the three result lists on the right-hand tab control. The page argument is the tab
// index, in the order of kTabs' pages: 0 is search, 1 and 2 are the two charts, and 3 is the lyric
// list box. All three lists share one handler per event, so a double-click on a chart row and one
// on a search row reach the same handler.
UnitTemplate tab_list(UnitId id, std::u8string_view name, Rect rect, int page, int duration_width,
                      std::u8string_view hint) {
  return {.id = id,
          .kind = UnitKind::list_view,
          .design_name = name,
          .rect = rect,
          .parent = kTabs.unit,
          .page = page,
          .flags = kUnitVisible | kUnitTabStop,
          .events = {{kDoubleClick, H::result_list_double_click},
                     {kRightDown, H::result_list_popup},
                     {kLeftDown, H::prepare_playback}},
          .font = {kListFont, 13},
          .columns = tab_list_columns(duration_width),
          .empty_hint = hint};
}

// Makes a non-visual timer. Flags 0 leaves out kUnitVisible, there is no rect, and the parent is
// the bottom bar. The tick handler is its only event, and the three timers differ only in id,
// design name and handler.
UnitTemplate timer(UnitId id, std::u8string_view name, HandlerId tick) {
  return {.id = id,
          .kind = UnitKind::timer,
          .design_name = name,
          .parent = kBottomBar.unit,
          .flags = 0,
          .events = {{kTimerTick, tick}}};
}

// Makes a top-level menu caption at level 0 with no handler. In build() each one is followed by
// level-1 entries.
UnitTemplate menu(UnitId id, std::u8string_view caption) {
  return {.id = id,
          .kind = UnitKind::menu_item,
          .design_name = caption,
          .caption = caption,
          .menu_level = 0};
}

// Makes a level-1 entry whose design name is its caption. The local and queue menus' two remove
// entries share one caption, so they share a design name and differ only in their ids.
UnitTemplate menu_item(UnitId id, std::u8string_view caption, HandlerId handler) {
  return {.id = id,
          .kind = UnitKind::menu_item,
          .design_name = caption,
          .events = {{kMenuSelected, handler}},
          .caption = caption,
          .menu_level = 1};
}

// Makes a separator whose design name and caption are both "-". The visible argument picks
// kUnitVisible or no flags; build() passes false for both local-menu separators and true for the
// network menu's.
UnitTemplate menu_separator(UnitId id, bool visible) {
  return {.id = id,
          .kind = UnitKind::menu_item,
          .design_name = u8"-",
          .flags = visible ? kUnitVisible : 0u,
          .caption = u8"-",
          .menu_level = 1,
          .separator = true};
}

// Assembles the window: its own properties and handlers, then every unit in one list. Rects read
// {x, y, width, height}. The window is 872 by 612, the top bar spans y 0..48, and the bottom bar
// starts at y 540 with height 72, so 540 + 72 = 612 ends flush with the window's bottom edge.
WindowTemplate build() {
  // A close request goes to main_may_close, which hides the window to the tray, and the tray event
  // shows it again. The width 872 equals kFullWidth, which toggle_compact swaps with
  // kCompactWidth.
  WindowTemplate w{
      .id = kMainWindowId,
      .unit = kMainWindow.unit,
      .design_name = u8"_启动窗口",
      .caption = u8"Tunewell音乐",
      .rect = {50, 50, 872, 612},
      .back_color = 0xFFFFFF,
      .icon = Artwork::app_icon,
      .events = {{kWindowCreated, H::main_created},
                 {kWindowMayClose, H::main_may_close},
                 {kWindowTray, H::main_tray_event}},
  };
  // Parents are named by unit id, and several children come before their parent here, for example
  // the tab lists before kTabs and the player buttons before kBottomBar. The play and pause
  // buttons share position 72,18, with pause starting without kUnitVisible. Moving over the top
  // bar turns drag-anywhere on; moving over the bottom bar or the now-playing label turns it off.
  // The search box shows its caption in grey until search_box_focus sets black text. The volume
  // bar runs 0..100 and starts full.
  w.units = {
      tab_list(kChartSoaringList.unit, u8"超级列表框4", {16, 32, 544, 440}, 2, 80,
               u8"榜单暂时没有歌曲"),
      tab_list(kChartDouyinList.unit, u8"超级列表框3", {8, 32, 544, 440}, 1, 80,
               u8"榜单暂时没有歌曲"),
      search_list(tab_list(kSearchList.unit, u8"超级列表框1", {8, 32, 568, 440}, 0, 50,
                           u8"在上方输入歌曲名或歌手名，按回车键搜索")),
      {.id = kLyricPageList.unit,
       .kind = UnitKind::list_box,
       .design_name = u8"列表框_歌词",
       .rect = {8, 32, 568, 440},
       .parent = kTabs.unit,
       .page = 3,
       .flags = kUnitVisible | kUnitTabStop,
       .events = {{kListItemDoubleClicked, H::lyric_page_seek}},
       .font = {kListFont, 15},
       .empty_hint = u8"播放带歌词的歌曲时，这里显示全部歌词"},
      {.id = kTabs.unit,
       .kind = UnitKind::tab_control,
       .design_name = u8"选择夹1",
       .rect = {288, 56, 584, 480},
       .events = {{kTabClicked, H::tab_clicked}},
       .font = {kListFont, 13},
       .pages = {u8"搜索", u8"抖音热歌榜", u8"酷我飙升榜", u8"歌词"}},
      {.id = kColumnHeading.unit,
       .kind = UnitKind::transparent_label,
       .design_name = u8"Tunewell音乐播放器_标签",
       .rect = {28, 64, 193, 40},
       .caption = u8"Tunewell音乐播放器",
       .font = {kTitleFont, 19, 500},
       .text_color = kInk},
      {.id = kBrowseFolder.unit,
       .kind = UnitKind::picture_box,
       .design_name = u8"浏览文件",
       .rect = {225, 73, 28, 28},
       .events = {{kLeftUp, H::choose_folder}},
       .picture = Artwork::folder},
      {.id = kQueueList.unit,
       .kind = UnitKind::list_view,
       .design_name = u8"超级列表框2",
       .rect = {8, 30, 252, 394},
       .parent = kPages.unit,
       .page = 1,
       .flags = kUnitVisible | kUnitTabStop,
       .events = {{kDoubleClick, H::queue_double_click},
                  {kLeftDown, H::prepare_playback},
                  {kRightUp, H::queue_list_popup}},
       .font = {kListFont, 13},
       .columns = queue_columns(),
       .empty_hint = u8"双击搜索结果或榜单中的歌曲，加入网络列表"},
      {.id = kLocalList.unit,
       .kind = UnitKind::list_box,
       .design_name = u8"列表框1",
       .rect = {8, 24, 256, 400},
       .parent = kPages.unit,
       .page = 0,
       .flags = kUnitVisible | kUnitTabStop,
       .events = {{kListItemDoubleClicked, H::play_local_entry},
                  {kRightUp, H::local_list_popup},
                  {kLeftDown, H::prepare_playback}},
       .font = {kListFont, 13},
       .empty_hint = u8"点击上方的文件夹图标\n选择本地音乐文件夹"},
      {.id = kPages.unit,
       .kind = UnitKind::page_control,
       .design_name = u8"高级选择夹1",
       .rect = {8, 112, 272, 424},
       .font = {kListFont, 13},
       .pages = {u8"本地列表", u8"网络列表"}},
      {.id = kSingerPicture.unit,
       .kind = UnitKind::picture_box,
       .design_name = u8"图片框4",
       .rect = {184, 8, 56, 56},
       .parent = kBottomBar.unit,
       .events = {{kLeftDown, H::toggle_compact}},
       .placeholder = Artwork::cover_placeholder},
      {.id = kCreditLabel3.unit,
       .kind = UnitKind::transparent_label,
       .design_name = u8"Tunewell音乐播放器_标签3",
       .rect = {200, 24, 72, 22},
       .caption = u8"by 开源社区",
       .font = {kListFont, 11},
       .text_color = kOnBarSoft},
      {.id = kCreditLabel2.unit,
       .kind = UnitKind::transparent_label,
       .design_name = u8"Tunewell音乐播放器_标签2",
       .rect = {128, 16, 72, 22},
       .parent = kTopBar.unit,
       .caption = u8"好歌随心听",
       .font = {kListFont, 12},
       .text_color = kOnBarSoft},
      timer(kLyricSecondsTimer.unit, u8"时钟3", H::lyric_seconds_tick),
      {.id = kSeekBar.unit,
       .kind = UnitKind::slim_bar,
       .design_name = u8"多功能条1",
       .rect = {258, 592, 500, 4},
       .events = {{kBarPositionChanged, H::seek_bar_changed}},
       .skin = SlimSkin::seek},
      {.id = kProgressBar.unit,
       .kind = UnitKind::slim_bar,
       .design_name = u8"多功能条3",
       .rect = {258, 580, 500, 4},
       .skin = SlimSkin::progress},
      {.id = kSearchBox.unit,
       .kind = UnitKind::edit_box,
       .design_name = u8"搜索_编辑框",
       .rect = {336, 12, 400, 26},
       .flags = kUnitVisible | kUnitTabStop,
       .events = {{kFocusIn, H::search_box_focus},
                  {kEditChanged, H::search_box_changed},
                  {kKeyDown, H::search_box_key}},
       .caption = u8"歌曲名或歌手名",
       .font = {kListFont, 13},
       .text_color = 0xC0C0C0,
       .back_color = 0xFFFFFF},
      {.id = kPlayButton.unit,
       .kind = UnitKind::picture_button,
       .design_name = u8"播放_按钮",
       .rect = {72, 18, 44, 44},
       .parent = kBottomBar.unit,
       .events = {{kButtonClicked, H::play_button_clicked}},
       .picture = Artwork::play},
      {.id = kPauseButton.unit,
       .kind = UnitKind::picture_button,
       .design_name = u8"暂停_按钮",
       .rect = {72, 18, 48, 48},
       .parent = kBottomBar.unit,
       .flags = 0,
       .events = {{kButtonClicked, H::pause_button_clicked}},
       .picture = Artwork::pause},
      {.id = kSearchButton.unit,
       .kind = UnitKind::picture_button,
       .design_name = u8"搜索_按钮",
       .rect = {744, 9, 24, 29},
       .parent = kTopBar.unit,
       .events = {{kButtonClicked, H::search_button_clicked}},
       .picture = Artwork::magnifier},
      {.id = kFileDialog.unit,
       .kind = UnitKind::common_dialog,
       .design_name = u8"通用对话框1",
       .parent = kBottomBar.unit,
       .flags = 0,
       .filter = u8"*.mp3"},
      timer(kLyricMinSecTimer.unit, u8"时钟2", H::lyric_min_sec_tick),
      {.id = kMediaPlayer.unit,
       .kind = UnitKind::media_player,
       .design_name = u8"媒体播放1",
       .parent = kBottomBar.unit,
       .flags = 0},
      timer(kPlayTimer.unit, u8"时钟1", H::play_tick),
      {.id = kVolumeButton.unit,
       .kind = UnitKind::picture_button,
       .design_name = u8"音量_按钮",
       .rect = {755, 18, 40, 48},
       .parent = kBottomBar.unit,
       .events = {{kButtonClicked, H::volume_button}},
       .picture = Artwork::speaker,
       .picture_pressed = Artwork::speaker_muted,
       .two_state = true},
      // The player's own volume in percent.
      {.id = kVolumeBar.unit,
       .kind = UnitKind::slim_bar,
       .design_name = u8"多功能条2",
       .rect = {803, 40, 60, 4},
       .parent = kBottomBar.unit,
       .events = {{kBarPositionChanged, H::volume_bar_changed}},
       .minimum = 0,
       .maximum = 100,
       .position = 100,
       .skin = SlimSkin::volume},
      {.id = kTimeLabel.unit,
       .kind = UnitKind::transparent_label,
       .design_name = u8"播放状态_标签1",
       .rect = {594, 13, 154, 25},
       .parent = kBottomBar.unit,
       .font = {kListFont, 12},
       .text_color = kMutedInk,
       .align = Align::right},
      {.id = kNowPlayingLabel.unit,
       .kind = UnitKind::transparent_label,
       .design_name = u8"播放状态_标签",
       .rect = {267, 13, 320, 25},
       .parent = kBottomBar.unit,
       .events = {{kMouseMove, H::drag_anywhere_off}, {kDoubleClick, H::cancel_download}},
       .font = {kListFont, 14, 500},
       .text_color = kInk},
      {.id = kTitleLabel.unit,
       .kind = UnitKind::transparent_label,
       .design_name = u8"Tunewell音乐播放器_标签1",
       .rect = {46, 9, 80, 30},
       .parent = kTopBar.unit,
       .caption = u8"Tunewell音乐",
       .font = {kTitleFont, 13, 700},
       .text_color = kOnBar},
      {.id = kLogo.unit,
       .kind = UnitKind::picture_box,
       .design_name = u8"Tunewell_标志",
       .rect = {8, 9, 30, 30},
       .parent = kTopBar.unit,
       .picture = Artwork::logo},
      {.id = kCloseLabel.unit,
       .kind = UnitKind::transparent_label,
       .design_name = u8"关闭_标签",
       .rect = {837, 11, 25, 25},
       .parent = kTopBar.unit,
       .events = {{kLeftDown, H::close_main}},
       .caption = u8"X",
       .font = {kListFont, 15},
       .text_color = kOnBar,
       .align = Align::center,
       .text_style = TextStyle::top_bar_button},
      {.id = kMinimiseLabel.unit,
       .kind = UnitKind::transparent_label,
       .design_name = u8"最小化_标签",
       .rect = {802, 11, 25, 25},
       .parent = kTopBar.unit,
       .events = {{kLeftDown, H::hide_to_tray}},
       .caption = u8"-",
       .font = {kListFont, 18},
       .text_color = kOnBar,
       .align = Align::center,
       .text_style = TextStyle::top_bar_button},
      {.id = kNextButton.unit,
       .kind = UnitKind::picture_button,
       .design_name = u8"下一曲_按钮",
       .rect = {136, 18, 48, 48},
       .parent = kBottomBar.unit,
       .events = {{kButtonClicked, H::next_track}},
       .picture = Artwork::next},
      {.id = kPreviousButton.unit,
       .kind = UnitKind::picture_button,
       .design_name = u8"上一曲_按钮",
       .rect = {8, 18, 48, 48},
       .parent = kBottomBar.unit,
       .events = {{kButtonClicked, H::previous_track}},
       .picture = Artwork::previous},
      {.id = kTopBar.unit,
       .kind = UnitKind::picture_box,
       .design_name = u8"图片框1",
       .rect = {0, 0, 872, 48},
       .events = {{kMouseMove, H::drag_anywhere_on}, {kRightUp, H::top_bar_menu}},
       .picture = Artwork::top_bar},
      {.id = kBottomBar.unit,
       .kind = UnitKind::picture_box,
       .design_name = u8"图片框3",
       .rect = {0, 540, 872, 72},
       .events = {{kMouseMove, H::drag_anywhere_off}},
       .picture = Artwork::bottom_bar},

      menu(kLocalMenu.unit, u8"本地"),
      menu_item(kMenuAddSong.unit, u8"添加本地歌曲", H::add_song),
      menu_item(kMenuAddFolder.unit, u8"添加本地歌曲文件夹", H::choose_folder),
      menu_separator(kMenuLocalSeparator1.unit, false),
      menu_item(kMenuRefresh.unit, u8"刷新列表", H::refresh_list),
      menu_item(kMenuClear.unit, u8"清空列表", H::clear_list),
      menu_separator(kMenuLocalSeparator2.unit, false),
      menu_item(kMenuSearchFirstPart.unit, u8"搜索手", H::search_first_part),
      menu_item(kMenuSearchSecondPart.unit, u8"搜索歌", H::search_second_part),
      menu_item(kMenuRemoveLocal.unit, u8"从列表中删除", H::remove_local_entry),
      menu(kNetMenu.unit, u8"网络"),
      menu_item(kMenuListen.unit, u8"试听", H::menu_listen),
      menu_item(kMenuDownload.unit, u8"下载歌曲", H::menu_download),
      menu_separator(kMenuNetSeparator.unit, true),
      menu_item(kMenuSearchSong.unit, u8"搜索歌曲", H::menu_search_song),
      menu_item(kMenuSearchSinger.unit, u8"搜索歌手", H::menu_search_singer),
      menu(kQueueMenu.unit, u8"网络列表"),
      menu_item(kMenuRemoveQueued.unit, u8"从列表中删除", H::remove_queued_row),
  };
  // Copied or moved once into the static in main_window_template.
  return w;
}

}  // namespace

const WindowTemplate& main_window_template() {
  // Built on the first call only. C++ initialises a local static once even when first calls run
  // concurrently, and the returned reference stays valid until exit, so add_program_windows can
  // hand it straight to the runtime.
  static const WindowTemplate t = build();
  return t;
}

}  // namespace shell
