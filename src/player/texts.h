#pragma once
// The program's own texts, as the GBK bytes that the controls and files hold.
#include <cstddef>
#include <string_view>

namespace player::texts {

// Player states held in the caption of the hidden button 播放.
inline constexpr std::string_view kStatePlay = "\xb2\xa5\xb7\xc5";      // 播放
inline constexpr std::string_view kStatePause = "\xd4\xdd\xcd\xa3";     // 暂停
inline constexpr std::string_view kStateContinue = "\xbc\xcc\xd0\xf8";  // 继续

// Now-playing texts; the colon is the full-width one.
inline constexpr std::string_view kNowPlaying =
    "\xd5\xfd\xd4\xda\xb2\xa5\xb7\xc5\xa3\xba";  // 正在播放：
inline constexpr std::string_view kPaused =
    "\xd4\xdd\xcd\xa3\xb2\xa5\xb7\xc5\xa3\xba";                                   // 暂停播放：
inline constexpr std::string_view kWelcome = "\xbb\xb6\xd3\xad\xca\xb9\xd3\xc3";  // 欢迎使用

// The folder chooser's warning (its prompt is catalogue::kFolderPrompt).
inline constexpr std::string_view kNoMp3Message =
    "\xc4\xfa\xcb\xf9\xd1\xa1\xd4\xf1\xb5\xc4\xce\xc4\xbc\xfe\xbc\xd0\xce\xb4\xb0\xfc\xba\xacmp3"
    "\xb8\xf1\xca\xbd\xd2\xf4\xc0\xd6\xa3\xac\xc7\xeb\xd6\xd8\xca\xd4\xa3\xa1";  // 您所选择的文件夹未包含mp3格式音乐，请重试！
inline constexpr std::string_view kNoMp3Title =
    "\xc7\xeb\xd1\xa1\xd4\xf1\xd2\xf4\xc0\xd6\xce\xc4\xbc\xfe\xbc\xd0";  // 请选择音乐文件夹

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

}  // namespace player::texts
