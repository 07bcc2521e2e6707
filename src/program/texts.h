#pragma once
// The program's fixed texts, as the GBK bytes that the controls and files hold:
// captions, messages and the settings file's names. One table for every layer.
#include <cstddef>
#include <string_view>

namespace shell::texts {

// Now-playing texts; the colon is the full-width one.
inline constexpr std::string_view kNowPlaying =
    "\xd5\xfd\xd4\xda\xb2\xa5\xb7\xc5\xa3\xba";  // 正在播放：
inline constexpr std::string_view kPaused =
    "\xd4\xdd\xcd\xa3\xb2\xa5\xb7\xc5\xa3\xba";                                   // 暂停播放：
inline constexpr std::string_view kWelcome = "\xbb\xb6\xd3\xad\xca\xb9\xd3\xc3";  // 欢迎使用

// The music folder chooser's prompt: 请选择MP3存放文件夹:
inline constexpr std::string_view kFolderPrompt =
    "\xc7\xeb\xd1\xa1\xd4\xf1MP3\xb4\xe6\xb7\xc5\xce\xc4\xbc\xfe\xbc\xd0:";

// The folder chooser's warning.
inline constexpr std::string_view kNoMp3Message =
    "\xc4\xfa\xcb\xf9\xd1\xa1\xd4\xf1\xb5\xc4\xce\xc4\xbc\xfe\xbc\xd0\xce\xb4\xb0\xfc\xba\xacmp3"
    "\xb8\xf1\xca\xbd\xd2\xf4\xc0\xd6\xa3\xac\xc7\xeb\xd6\xd8\xca\xd4\xa3\xa1";  // 您所选择的文件夹未包含mp3格式音乐，请重试！
inline constexpr std::string_view kNoMp3Title =
    "\xc7\xeb\xd1\xa1\xd4\xf1\xd2\xf4\xc0\xd6\xce\xc4\xbc\xfe\xbc\xd0";  // 请选择音乐文件夹

// Captions of the search mode button; the search box's hint text.
inline constexpr std::string_view kSearchHint =
    "\xb8\xe8\xc7\xfa\xc3\xfb\xbb\xf2\xb8\xe8\xca\xd6\xc3\xfb";  // 歌曲名或歌手名
// Caption prefix of the two search items of the result lists' menu (ASCII colon).
inline constexpr std::string_view kSearchItemPrefix = "\xcb\xd1\xcb\xf7:";  // 搜索:

// Download progress and failure.
inline constexpr std::string_view kDownloading =
    "\xd5\xfd\xd4\xda\xcf\xc2\xd4\xd8\xa3\xba";  // 正在下载：
inline constexpr std::string_view kDownloadFailed =
    "\xcf\xc2\xd4\xd8\xca\xa7\xb0\xdc\xa3\xba";  // 下载失败：

// The runtime error when the start-up window cannot be built.
inline constexpr std::string_view kStartWindowFailed =
    "\xd4\xd8\xc8\xeb\xc6\xf4\xb6\xaf\xb4\xb0\xbf\xda\xca\xa7\xb0\xdc";  // 载入启动窗口失败

// Caption prefix of the two search items of the local list's menu.
inline constexpr std::string_view kSearchPrefix = "\xcb\xd1\xcb\xf7\xa3\xba";  // 搜索：

// The settings file beside the program: 列表.ini, section 列表, key 列表1.
inline constexpr std::string_view kListFile = "\xc1\xd0\xb1\xed.ini";
inline constexpr std::string_view kListSection = "\xc1\xd0\xb1\xed";
inline constexpr std::string_view kListKey =
    "\xc1\xd0\xb1\xed"
    "1";
inline constexpr std::size_t kListValueBuffer = 10240;

// Local tracks.
inline constexpr std::string_view kTrackPattern = "*.mp3";

}  // namespace shell::texts
