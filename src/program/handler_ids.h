#pragma once
// Every handler routine the window templates bind, and the operations that the
// start-up sequence reaches in later layers. The templates refer to handlers by
// these ids; each layer registers its routines for its ids at start-up. An id
// with no registered routine does nothing. The runtime knows the type only by
// name (shell/handler_id.h).
#include "shell/handler_id.h"

namespace shell {

enum class HandlerId : std::uint16_t {
  // The windows' own (window_handlers.h).
  main_created,
  main_may_close,
  main_tray_event,
  hide_to_tray,
  close_main,
  drag_anywhere_on,
  drag_anywhere_off,
  toggle_compact,
  search_box_focus,
  search_box_changed,
  lyric_window_created,
  lyric_window_moved,
  lyric_window_timer,
  top_bar_menu,  // the tray icon's menu at the pointer, for desktops without a tray

  // Operations the start-up sequence calls in the layers above the shell.
  scan_music_folder,  // scan `music_folder` into the local list
  load_charts,        // both chart lists, one after the other

  // Search and charts.
  tab_clicked,  // a click on a right-hand tab: a failed chart is asked again
  search_box_key,
  search_button_clicked,
  search_list_end,  // the results scrolled to their end: the next page
  result_list_popup,
  menu_search_song,
  menu_search_singer,

  // Play queue, online play, download.
  result_list_double_click,
  queue_double_click,
  queue_list_popup,   // right button on the play queue: its menu
  remove_queued_row,  // the selected queue row leaves the queue
  menu_listen,
  menu_download,
  cancel_download,  // double-click on the now-playing label: the running download

  // Local list.
  choose_folder,
  add_song,
  refresh_list,
  clear_list,
  local_list_popup,
  search_first_part,
  search_second_part,
  remove_local_entry,  // the selected local entry leaves the list (the file stays)

  // Player controls.
  play_local_entry,
  play_button_clicked,
  pause_button_clicked,
  play_pause_continue,
  next_track,
  previous_track,
  volume_button,
  volume_bar_changed,
  seek_bar_changed,
  play_tick,
  prepare_playback,  // a press on a track list: load the media libraries ahead of a play

  // Lyric followers.
  lyric_min_sec_tick,
  lyric_seconds_tick,
  lyric_fill_tick,  // the karaoke fill, at the display's rate while it plays
  lyric_page_seek,  // a double-click on a line of the lyric page

  count_  // the number of ids, for tests that bind every one
};

}  // namespace shell
