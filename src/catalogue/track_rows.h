#pragma once
// Filling a list view with track records read from a service reply.
#include <string_view>

#include "json/replies.h"
#include "shell/runtime.h"

namespace catalogue {

// Appends one row to `view` per track read from a reply (at most `limit` rows
// when `limit` is not negative), in reply order, with cells 0 to 5 from rid,
// song, singer, duration, picture and album (HTML character references in
// song, singer and album decoded). Returns the number of rows added.
int append_track_rows(shell::Runtime& ui, shell::UnitRef view,
                      const std::vector<json::TrackRow>& tracks, int limit = -1);

}  // namespace catalogue
