/*
 * Keeps the local list box and state.local_song_paths in step: each entry's item value is the
 * 1-based place of its path, so entries are found by value, not row, and paths compare after
 * lexical normalisation.
 */
#include "catalogue/local_tracks.h"

#include <algorithm>
#include <filesystem>

#include "net/text_encoding.h"
#include "program/units.h"

namespace catalogue {

void add_local_track(shell::Runtime& ui, shell::ProgramState& state, std::string path,
                     std::string_view display) {
  // Appended first, so size() is then this path's 1-based place, the value its list entry stores.
  state.local_song_paths.append(std::move(path));
  ui.list_add(shell::units::kLocalList, display,
              static_cast<long long>(state.local_song_paths.size()));
}

void add_local_tracks(shell::Runtime& ui, shell::ProgramState& state,
                      std::vector<std::string> paths, const std::vector<std::string>& displays) {
  // Taken before the appends: the 1-based place of the first new path.
  const long long first = static_cast<long long>(state.local_song_paths.size()) + 1;
  for (std::string& path : paths) state.local_song_paths.append(std::move(path));
  ui.list_add_all(shell::units::kLocalList, displays, first);
}

namespace {

// "/m//a.mp3" (a folder remembered with its trailing "/") names "/m/a.mp3";
// "/" is never part of a double-byte character, so GBK paths compare as paths.
auto same_path_as(std::string_view path) {
  return [normal = std::filesystem::path(path).lexically_normal()](const std::string& p) {
    return std::filesystem::path(p).lexically_normal() == normal;
  };
}

}  // namespace

bool has_local_track(const shell::ProgramState& state, std::string_view path) {
  const auto& paths = state.local_song_paths.items();
  return std::any_of(paths.begin(), paths.end(), same_path_as(path));
}

int local_entry_of(const shell::Runtime& ui, const shell::ProgramState& state,
                   std::string_view path) {
  const auto same = same_path_as(path);
  const long long count = static_cast<long long>(state.local_song_paths.size());
  // Walks the list box rather than the paths, so the result is a row; values outside 1..count are
  // skipped before at() is called.
  for (int i = 0; i < ui.list_count(shell::units::kLocalList); ++i) {
    const long long value = ui.list_value(shell::units::kLocalList, i);
    if (value >= 1 && value <= count && same(state.local_song_paths.at(value))) return i;
  }
  return -1;
}

std::string local_track_display(std::string_view name) {
  std::string text(name);
  // A find_text result above 0 is treated as a 1-based place, so at - 1 is the offset erased;
  // "a.mp3" becomes "a".
  for (int at = net::find_text(text, ".mp3"); at > 0; at = net::find_text(text, ".mp3", at))
    text.erase(static_cast<std::size_t>(at - 1), 4);
  return text;
}

}  // namespace catalogue
