#include "catalogue/local_tracks.h"

#include <algorithm>
#include <filesystem>

#include "net/text_encoding.h"
#include "program/units.h"

namespace catalogue {

void add_local_track(shell::Runtime& ui, shell::ProgramState& state, std::string path,
                     std::string_view display) {
  state.local_song_paths.append(std::move(path));
  ui.list_add(shell::units::kLocalList, display,
              static_cast<long long>(state.local_song_paths.size()));
}

void add_local_tracks(shell::Runtime& ui, shell::ProgramState& state,
                      std::vector<std::string> paths, const std::vector<std::string>& displays) {
  const long long first = static_cast<long long>(state.local_song_paths.size()) + 1;
  for (std::string& path : paths) state.local_song_paths.append(std::move(path));
  ui.list_add_all(shell::units::kLocalList, displays, first);
}

bool has_local_track(const shell::ProgramState& state, std::string_view path) {
  // "/m//a.mp3" (a folder remembered with its trailing "/") names "/m/a.mp3";
  // "/" is never part of a double-byte character, so GBK paths compare as paths.
  const auto same = [normal =
                         std::filesystem::path(path).lexically_normal()](const std::string& p) {
    return std::filesystem::path(p).lexically_normal() == normal;
  };
  const auto& paths = state.local_song_paths.items();
  return std::any_of(paths.begin(), paths.end(), same);
}

std::string local_track_display(std::string_view name) {
  std::string text(name);
  for (int at = net::find_text(text, ".mp3"); at > 0; at = net::find_text(text, ".mp3", at))
    text.erase(static_cast<std::size_t>(at - 1), 4);
  return text;
}

}  // namespace catalogue
