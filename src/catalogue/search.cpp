#include "catalogue/search.h"

#include "catalogue/completion.h"
#include "catalogue/service_urls.h"
#include "catalogue/status_text.h"
#include "catalogue/tab_lists.h"
#include "catalogue/track_rows.h"
#include "json/replies.h"
#include "net/http_request.h"
#include "net/text_encoding.h"
#include "program/texts.h"
#include "program/units.h"
#include "shell/gbk_text.h"

namespace catalogue {

namespace {

using shell::Prop;
namespace units = shell::units;

// The search box's hint, which is never searched for by Enter or the mode button.
bool searchable(const std::string& text) {
  return !text.empty() && text != shell::texts::kSearchHint;
}

}  // namespace

void search_catalogue(shell::Runtime& ui, shell::ProgramState& state) {
  const std::string keyword = ui.text(units::kSearchBox, Prop::caption);
  const std::optional<core::SearchStep> step = state.core.begin_search();
  if (!step) return;
  // The list says what it waits for: a new search, or the next page below
  // the rows already there.
  if (step->new_list)
    show_list_status(ui, units::kSearchList, shell::gbk(u8"正在搜索…"));
  else
    add_list_status(ui, units::kSearchList, shell::gbk(u8"正在加载…"));
  ui.set_number(units::kTabs, Prop::current_index, 0);
  const bool first = step->page == 1;
  std::string url = search_url(keyword, step->page);
  const core::Intent::Ticket ticket = step->ticket;
  net::fetch_text_async(
      {.url = url}, while_alive(ui, [&ui, &state, ticket, first, url, keyword](net::Result reply) {
        const auto tracks = json::read_track_rows(net::url_decode(reply.body), "data.list");
        const bool failed = !reply.ok() || !tracks;
        const std::size_t count = tracks ? tracks->size() : 0;
        const core::PageOutcome outcome = failed                    ? core::PageOutcome::failed
                                          : count == 0              ? core::PageOutcome::empty
                                          : count < kSearchPageRows ? core::PageOutcome::last_rows
                                                                    : core::PageOutcome::rows;
        // A newer search or page was asked for meanwhile: this reply is dropped.
        if (!state.core.finish_search(ticket, outcome)) return;
        remove_trailing_status(ui, units::kSearchList);
        if (tracks) append_track_rows(ui, units::kSearchList, *tracks);
        if (!first && !failed && count < kSearchPageRows)
          add_list_status(ui, units::kSearchList, shell::gbk(u8"没有更多了"));
        if (failed)
          show_status(ui, state, failure_text(url, reply.failure));
        else if (first && count == 0)
          show_status(ui, state, not_found_text(keyword));
        else
          clear_status(ui, state);
      }));
}

void search_list_scrolled_to_end(shell::Runtime& ui, shell::ProgramState& state) {
  if (state.core.more_to_load()) search_catalogue(ui, state);
}

void search_button_clicked(shell::Runtime& ui, shell::ProgramState& state) {
  search_catalogue(ui, state);
}

void search_box_key(shell::Runtime& ui, shell::ProgramState& state, int key_code) {
  if (key_code == shell::kKeyEnter && searchable(ui.text(units::kSearchBox, Prop::caption)))
    search_catalogue(ui, state);
}

void result_list_popup(shell::Runtime& ui) {
  const auto list = current_tab_list(ui);
  if (!list) return;
  const int row = selected_row(ui, *list);
  ui.set_text(units::kMenuSearchSong, Prop::caption,
              std::string(shell::texts::kSearchItemPrefix) + ui.cell(*list, row, kColumnSong));
  ui.set_text(units::kMenuSearchSinger, Prop::caption,
              std::string(shell::texts::kSearchItemPrefix) + ui.cell(*list, row, kColumnSinger));
  ui.popup_menu(units::kNetMenu);
}

void search_by_row(shell::Runtime& ui, shell::ProgramState& state, int column) {
  const auto list = current_tab_list(ui);
  if (!list) return;
  const int row = selected_row(ui, *list);
  // Without a selected row there is nothing to search for; an empty search
  // would only wipe the results.
  if (row < 0) return;
  ui.set_text(units::kSearchBox, Prop::caption, ui.cell(*list, row, column));
  // A search from the popup always starts a new list, even when the box
  // already held this very text (and so reported no change).
  // The search brings the "搜索" tab to the front itself.
  state.core.restart_search();
  search_catalogue(ui, state);
}

}  // namespace catalogue
