#include "catalogue/handlers.h"

#include <memory>
#include "catalogue/charts.h"

#include "catalogue/download.h"
#include "catalogue/download_queue.h"
#include "catalogue/online_play.h"
#include "catalogue/search.h"
#include "catalogue/tab_lists.h"
#include "platform/window_thread.h"
#include "program/handler_ids.h"
#include "program/settings.h"

namespace catalogue {

void register_handlers(shell::Runtime& ui, shell::ProgramState& state) {
  using shell::EventArgs;
  using shell::HandlerId;
  using shell::HandlerResult;
  // Each binding runs its routine and gives no value back.
  const auto bind = [&ui](HandlerId id, auto routine) {
    ui.bind(id, [routine](const EventArgs& args) -> HandlerResult {
      routine(args);
      return std::nullopt;
    });
  };
  shell::Runtime* rt = &ui;
  shell::ProgramState* st = &state;
  // Lives as long as the bindings (until the runtime goes); its destruction
  // cancels a running download.
  auto downloads = std::make_shared<DownloadQueue>(ui, state, shell::read_music_folder());

  // The charts load once the windows show: the start-up handler returns at
  // once, and each list says it is loading until its reply arrives.
  const std::weak_ptr<DownloadQueue> alive = downloads;
  bind(HandlerId::load_charts, [rt, st, alive](const EventArgs&) {
    platform::post_to_window([rt, st, alive] {
      if (!alive.expired()) load_charts(*rt, *st);
    });
  });
  bind(HandlerId::tab_clicked,
       [rt, st](const EventArgs& args) { chart_tab_clicked(*rt, *st, args.a); });
  bind(HandlerId::search_box_key,
       [rt, st](const EventArgs& args) { search_box_key(*rt, *st, args.a); });
  bind(HandlerId::search_list_end,
       [rt, st](const EventArgs&) { search_list_scrolled_to_end(*rt, *st); });
  bind(HandlerId::search_button_clicked,
       [rt, st](const EventArgs&) { search_button_clicked(*rt, *st); });
  bind(HandlerId::result_list_popup, [rt](const EventArgs&) { result_list_popup(*rt); });
  bind(HandlerId::menu_search_song,
       [rt, st](const EventArgs&) { search_by_row(*rt, *st, kColumnSong); });
  bind(HandlerId::menu_search_singer,
       [rt, st](const EventArgs&) { search_by_row(*rt, *st, kColumnSinger); });
  // The three tab lists share this binding; only the current page's list can
  // be clicked, so it is the source.
  bind(HandlerId::result_list_double_click, [rt, st](const EventArgs&) {
    if (const auto list = current_tab_list(*rt)) add_to_play_queue(*rt, *st, *list);
  });
  bind(HandlerId::queue_double_click, [rt, st](const EventArgs&) { queue_double_click(*rt, *st); });
  bind(HandlerId::queue_list_popup, [rt](const EventArgs&) { queue_list_popup(*rt); });
  bind(HandlerId::remove_queued_row, [rt, st](const EventArgs&) { remove_queued_row(*rt, *st); });
  bind(HandlerId::menu_listen, [rt, st](const EventArgs&) { listen_now(*rt, *st); });
  bind(HandlerId::menu_download,
       [rt, st, downloads](const EventArgs&) { download_track(*rt, *st, *downloads); });
  bind(HandlerId::cancel_download, [downloads](const EventArgs&) { downloads->cancel_current(); });
}

}  // namespace catalogue
