#pragma once
// Where a user clicks in the main window: the units' rectangles in window
// coordinates (a unit inside a bar or a page is offset by its parent's place),
// and the look of the lists and page tabs as the window draws them.
#include "desktop.h"

namespace e2e::main_window {

constexpr int kFullWidth = 872;
constexpr int kCompactWidth = 272;
constexpr int kHeight = 612;

// Top bar (at 0, 0).
constexpr Rect kSearchBox{336, 12, 400, 26};
constexpr Rect kSearchButton{744, 9, 24, 29};
constexpr Rect kMinimiseLabel{802, 11, 25, 25};
constexpr Rect kCloseLabel{837, 11, 25, 25};
constexpr Rect kFolderPicture{225, 73, 28, 28};

// Bottom bar (at 0, 540).
constexpr Rect kPreviousButton{8, 558, 48, 48};
constexpr Rect kPlayButton{72, 558, 44, 44};
constexpr Rect kPauseButton{72, 558, 48, 48};
constexpr Rect kNextButton{136, 558, 48, 48};
constexpr Rect kSingerPicture{184, 548, 56, 56};

// The tab control (at 288, 56): search results, then the charts 158 and 93,
// then the lyric page.
constexpr Rect kResultsList{296, 88, 568, 440};
constexpr Rect kChart158List{296, 88, 544, 440};
constexpr Rect kChart93List{304, 88, 544, 440};
constexpr Rect kLyricPageList{296, 88, 568, 440};
// The page control (at 8, 112): the local list and the play queue.
constexpr Rect kLocalList{16, 136, 256, 400};
constexpr Rect kQueueList{16, 142, 252, 394};

// The tabs as drawn: a text tab bar along the top of each control.
constexpr Point kSearchTab{317, 69};
constexpr Point kChart158Tab{394, 69};
constexpr Point kChart93Tab{491, 69};
constexpr Point kLyricTab{569, 69};
constexpr Point kLocalPageTab{76, 125};
constexpr Point kQueuePageTab{212, 125};

// Lists draw 30-pixel rows; list views put a 34-pixel column header above them.
constexpr int kRowHeight = 30;
constexpr int kHeaderHeight = 34;

// A point on row `row` (from 0) of a list view, inside its song-name column.
constexpr Point list_view_row(const Rect& list, int row) {
  return {list.x + 70, list.y + kHeaderHeight + row * kRowHeight + kRowHeight / 2};
}
// A point on entry `row` (from 0) of the local list, which has no header.
constexpr Point local_list_row(int row) {
  return {kLocalList.x + 70, kLocalList.y + row * kRowHeight + kRowHeight / 2};
}

}  // namespace e2e::main_window
