#include "player/local_list.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "catalogue/completion.h"
#include "catalogue/local_tracks.h"
#include "catalogue/playback.h"
#include "catalogue/search.h"
#include "media/media_player.h"
#include "net/text_encoding.h"
#include "platform/dialogs.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "player/gbk_text.h"
#include "program/settings.h"
#include "program/texts.h"
#include "program/units.h"
#include "text/disk_names.h"
#include "text/natural_order.h"

namespace player {
namespace {

namespace u = shell::units;
namespace texts = shell::texts;
using shell::Prop;

// folder + "/" + name; a folder that already ends in "/" (the root) gets no
// second one, and the empty folder (a cancelled chooser) stands for the root.
std::string join_path(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// The folder's .mp3 names in the order a user reads them.
std::vector<std::string> mp3_names(std::string_view folder) {
  std::vector<std::string> names = platform::find_files(join_path(folder, texts::kTrackPattern));
  std::sort(names.begin(), names.end(), text::natural_less);
  return names;
}

void add_found(shell::Runtime& ui, shell::ProgramState& state, std::string_view folder,
               const std::vector<std::string>& names) {
  // A name whose bytes are no text shows replacement characters; its path
  // keeps the bytes, so it still plays.
  std::vector<std::string> paths, displays;
  paths.reserve(names.size());
  displays.reserve(names.size());
  for (const std::string& name : names) {
    paths.push_back(join_path(folder, name));
    displays.push_back(catalogue::local_track_display(text::shown_name(name)));
  }
  catalogue::add_local_tracks(ui, state, std::move(paths), displays);
}

std::string selected_entry_text(shell::Runtime& ui) {
  int selected = static_cast<int>(ui.number(u::kLocalList, Prop::current_index));
  return selected < 0 ? std::string() : ui.list_text(u::kLocalList, selected);
}

void search_part(shell::Runtime& ui, shell::ProgramState& state, std::size_t part) {
  std::vector<std::string> pieces = split_text(selected_entry_text(ui), '-');
  if (part >= pieces.size()) return;
  ui.set_text(u::kSearchBox, Prop::caption, pieces[part]);
  catalogue::search_catalogue(ui, state);
}

}  // namespace

void scan_folder(shell::Runtime& ui, shell::ProgramState& state, std::string_view folder) {
  add_found(ui, state, folder, mp3_names(folder));
}

void choose_folder(shell::Runtime& ui, shell::ProgramState& state) {
  ui.dialogs().choose_folder(shell::texts::kFolderPrompt,
                             catalogue::while_alive(ui, [&ui, &state](const std::string& folder) {
                               // A cancel changes nothing: the remembered folder, the list and the
                               // player stay.
                               if (folder.empty()) return;
                               // Remembered for the next start; this run keeps its folder.
                               shell::write_music_folder(folder);
                               std::vector<std::string> names = mp3_names(folder);
                               if (names.empty()) {
                                 ui.dialogs().message_box(texts::kNoMp3Message, texts::kNoMp3Title,
                                                          platform::MessageIcon::none);
                                 return;
                               }
                               add_found(ui, state, folder, names);
                             }));
}

void refresh_list(shell::Runtime& ui, shell::ProgramState& state) {
  ui.list_clear(u::kLocalList);
  state.local_song_paths.clear();
  scan_folder(ui, state, state.music_folder);
}

void clear_list(shell::Runtime& ui, shell::ProgramState& state) {
  catalogue::drop_pending_play(state);
  ui.media_player(u::kMediaPlayer).close();
  // Raises seek when the bar was elsewhere; with nothing open it plays nothing.
  ui.set_number(u::kSeekBar, Prop::position, 0);
  state.local_song_paths.clear();
  ui.list_clear(u::kLocalList);
  ui.set_text(u::kNowPlayingLabel, Prop::caption, texts::kWelcome);
  ui.set_text(u::kTimeLabel, Prop::caption, "");
  ui.set_text(u::kLyricLabel, Prop::caption, "");
}

namespace {

// Adds the file the open-file dialog gave.
void add_chosen_song(shell::Runtime& ui, shell::ProgramState& state, const std::string& file) {
  std::size_t slash = find_last(file, '/');
  std::string_view name = std::string_view(file).substr(slash == std::string::npos ? 0 : slash + 1);
  // The entry reads up to the name's first dot ("a.b.mp3" shows "a"), as it always has.
  std::size_t dot = find_first(name, '.');
  std::string_view display =
      dot == std::string_view::npos ? std::string_view() : name.substr(0, dot);
  if (display.empty()) return;
  // A file the list holds already is selected there, not listed twice.
  if (const int existing = catalogue::local_entry_of(ui, state, file); existing >= 0) {
    ui.set_number(u::kLocalList, Prop::current_index, existing);
    return;
  }
  catalogue::add_local_track(ui, state, file, display);
}

}  // namespace

void add_song(shell::Runtime& ui, shell::ProgramState& state) {
  // Opens where the music is: the music folder (one chosen in this run
  // included), else the user's.
  const std::string folder = shell::read_music_folder();
  std::error_code ec;
  const bool has_folder =
      !folder.empty() && std::filesystem::is_directory(platform::disk_path(folder), ec);
  ui.set_text(u::kFileDialog, Prop::initial_folder,
              has_folder ? folder : platform::user_music_folder());
  ui.show_open_dialog(u::kFileDialog, [&ui, &state](bool chosen) {
    // The dialog keeps the file chosen last; a cancel must not add that one again.
    if (chosen) add_chosen_song(ui, state, ui.text(u::kFileDialog, Prop::file_name));
  });
}

void local_list_popup(shell::Runtime& ui, shell::ProgramState&) {
  std::vector<std::string> pieces = split_text(selected_entry_text(ui), '-');
  if (pieces.empty()) return;
  std::string prefix(texts::kSearchPrefix);
  // An entry without "-" has no second piece: its item is shown but cannot be
  // chosen. The captions leave out the spaces round the "-" ("歌名 - 歌手").
  bool has_second = pieces.size() > 1;
  ui.set_text(u::kMenuSearchSecondPart, Prop::caption,
              prefix + (has_second ? net::trim_spaces(pieces[1]) : std::string()));
  ui.set_flag(u::kMenuSearchSecondPart, Prop::disabled, !has_second);
  ui.set_text(u::kMenuSearchFirstPart, Prop::caption, prefix + net::trim_spaces(pieces[0]));
  ui.popup_menu(u::kLocalMenu);
}

void remove_local_entry(shell::Runtime& ui, shell::ProgramState& state) {
  const int selected = static_cast<int>(ui.number(u::kLocalList, Prop::current_index));
  if (selected < 0) return;
  // Entries hold their path's place in the paths: those after it move up one.
  const long long removed = ui.list_value(u::kLocalList, selected);
  state.local_song_paths.erase(removed);
  ui.list_remove(u::kLocalList, selected);
  for (int i = 0; i < ui.list_count(u::kLocalList); ++i)
    if (const long long value = ui.list_value(u::kLocalList, i); value > removed)
      ui.list_set_value(u::kLocalList, i, value - 1);
}

void search_first_part(shell::Runtime& ui, shell::ProgramState& state) {
  search_part(ui, state, 0);
}

void search_second_part(shell::Runtime& ui, shell::ProgramState& state) {
  search_part(ui, state, 1);
}

}  // namespace player
