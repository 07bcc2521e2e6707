#pragma once
// Unit ids of the two windows, named here once: the window designs and the
// handlers use these names. Each constant carries the design name of its unit.
#include "shell/unit_ref.h"

namespace shell::units {

inline constexpr WindowId kMainWindowId = 0x52010001;
inline constexpr WindowId kLyricWindowId = 0x52010051;

// The window units themselves, for the window's own properties.
inline constexpr UnitRef kMainWindow{kMainWindowId, 0x06010000};
inline constexpr UnitRef kLyricWindow{kLyricWindowId, 0x06010050};

// Main window units and menu items.
inline constexpr UnitRef kChartSoaringList{kMainWindowId, 0x16014EF6};  // 超级列表框4
inline constexpr UnitRef kChartDouyinList{kMainWindowId, 0x16014EF5};   // 超级列表框3
inline constexpr UnitRef kSearchList{kMainWindowId, 0x16014EF4};        // 超级列表框1
inline constexpr UnitRef kTabs{kMainWindowId, 0x16014EF3};              // 选择夹1
inline constexpr UnitRef kLyricPageList{kMainWindowId, 0x16014EF7};
// The right-hand tabs: 搜索, the two charts, 歌词.
inline constexpr int kRightTabCount = 4;                             // 列表框_歌词
inline constexpr UnitRef kColumnHeading{kMainWindowId, 0x16014EBB};  // Tunewell音乐播放器_标签
inline constexpr UnitRef kBrowseFolder{kMainWindowId, 0x16014EBC};   // 浏览文件
inline constexpr UnitRef kQueueList{kMainWindowId, 0x16014E99};      // 超级列表框2
inline constexpr UnitRef kLocalList{kMainWindowId, 0x16014E98};      // 列表框1
inline constexpr UnitRef kPages{kMainWindowId, 0x16014E97};          // 高级选择夹1
inline constexpr UnitRef kSingerPicture{kMainWindowId, 0x16014E92};  // 图片框4
inline constexpr UnitRef kCreditLabel3{kMainWindowId, 0x16014E5B};  // Tunewell音乐播放器_标签3
inline constexpr UnitRef kCreditLabel2{kMainWindowId, 0x16014E5A};  // Tunewell音乐播放器_标签2
inline constexpr UnitRef kLyricSecondsTimer{kMainWindowId, 0x16014E17};  // 时钟3
inline constexpr UnitRef kSeekBar{kMainWindowId, 0x16014DEC};            // 多功能条1
inline constexpr UnitRef kProgressBar{kMainWindowId, 0x16014DED};        // 多功能条3
inline constexpr UnitRef kSearchBox{kMainWindowId, 0x16014DBB};          // 搜索_编辑框
inline constexpr UnitRef kPlayButton{kMainWindowId, 0x16010019};         // 播放_按钮
inline constexpr UnitRef kPauseButton{kMainWindowId, 0x16014D59};        // 暂停_按钮
inline constexpr UnitRef kSearchButton{kMainWindowId, 0x16014CF3};       // 搜索_按钮
inline constexpr UnitRef kFileDialog{kMainWindowId, 0x16010067};         // 通用对话框1
inline constexpr UnitRef kLyricMinSecTimer{kMainWindowId, 0x16010068};   // 时钟2
inline constexpr UnitRef kMediaPlayer{kMainWindowId, 0x1601006A};        // 媒体播放1
inline constexpr UnitRef kPlayTimer{kMainWindowId, 0x1601006B};          // 时钟1
inline constexpr UnitRef kVolumeButton{kMainWindowId, 0x1601003F};       // 音量_按钮
inline constexpr UnitRef kVolumeBar{kMainWindowId, 0x1601003E};          // 多功能条2
inline constexpr UnitRef kTimeLabel{kMainWindowId, 0x1601003B};          // 播放状态_标签1
inline constexpr UnitRef kNowPlayingLabel{kMainWindowId, 0x16010039};    // 播放状态_标签
inline constexpr UnitRef kTitleLabel{kMainWindowId, 0x16010031};  // Tunewell音乐播放器_标签1
inline constexpr UnitRef kLogo{kMainWindowId, 0x16010025};        // Tunewell_标志
inline constexpr UnitRef kCloseLabel{kMainWindowId, 0x16010024};  // 关闭_标签
inline constexpr UnitRef kMinimiseLabel{kMainWindowId, 0x16010022};   // 最小化_标签
inline constexpr UnitRef kNextButton{kMainWindowId, 0x16010021};      // 下一曲_按钮
inline constexpr UnitRef kPreviousButton{kMainWindowId, 0x16010018};  // 上一曲_按钮
inline constexpr UnitRef kTopBar{kMainWindowId, 0x16010002};          // 图片框1
inline constexpr UnitRef kBottomBar{kMainWindowId, 0x16010011};       // 图片框3
inline constexpr UnitRef kLocalMenu{kMainWindowId, 0x26010057};       // 本地
inline constexpr UnitRef kMenuAddSong{kMainWindowId, 0x26010058};     // 添加本地歌曲
inline constexpr UnitRef kMenuAddFolder{kMainWindowId, 0x26010059};   // 添加本地歌曲文件夹
inline constexpr UnitRef kMenuLocalSeparator1{kMainWindowId, 0x26014E75};   // -
inline constexpr UnitRef kMenuRefresh{kMainWindowId, 0x2601005A};           // 刷新列表
inline constexpr UnitRef kMenuClear{kMainWindowId, 0x2601005B};             // 清空列表
inline constexpr UnitRef kMenuLocalSeparator2{kMainWindowId, 0x26014E44};   // -
inline constexpr UnitRef kMenuSearchFirstPart{kMainWindowId, 0x26014E74};   // 搜索手
inline constexpr UnitRef kMenuSearchSecondPart{kMainWindowId, 0x26014E73};  // 搜索歌
inline constexpr UnitRef kMenuRemoveLocal{kMainWindowId, 0x26010060};       // 从列表中删除
inline constexpr UnitRef kNetMenu{kMainWindowId, 0x2601005C};               // 网络
inline constexpr UnitRef kMenuListen{kMainWindowId, 0x2601005D};            // 试听
inline constexpr UnitRef kMenuDownload{kMainWindowId, 0x2601005E};          // 下载歌曲
inline constexpr UnitRef kMenuNetSeparator{kMainWindowId, 0x26014E3C};      // -
inline constexpr UnitRef kMenuSearchSong{kMainWindowId, 0x26014E39};        // 搜索歌曲
inline constexpr UnitRef kMenuSearchSinger{kMainWindowId, 0x26014E3A};      // 搜索歌手
inline constexpr UnitRef kQueueMenu{kMainWindowId, 0x26010061};             // 网络列表
inline constexpr UnitRef kMenuRemoveQueued{kMainWindowId, 0x26010062};      // 从列表中删除

// Lyric window units.
inline constexpr UnitRef kLyricLabel{kLyricWindowId, 0x16010052};        // 标签_歌词显示
inline constexpr UnitRef kLyricWindowTimer{kLyricWindowId, 0x16014D0C};  // 时钟1
inline constexpr UnitRef kLyricFillTimer{kLyricWindowId, 0x16014D0D};    // 时钟_填充

}  // namespace shell::units
