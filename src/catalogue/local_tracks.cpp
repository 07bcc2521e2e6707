#include "catalogue/local_tracks.h"

#include "net/text_encoding.h"
#include "program/units.h"

namespace catalogue {

void add_local_track(shell::Runtime& ui, shell::ProgramState& state, std::string path,
                     std::string_view display) {
  state.local_song_paths.append(std::move(path));
  ui.list_add(shell::units::kLocalList, display,
              static_cast<long long>(state.local_song_paths.size()));
}

std::string local_track_display(std::string_view name) {
  std::string text(name);
  for (int at = net::find_text(text, ".mp3"); at > 0; at = net::find_text(text, ".mp3", at))
    text.erase(static_cast<std::size_t>(at - 1), 4);
  return text;
}

}  // namespace catalogue
