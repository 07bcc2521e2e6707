#pragma once
// Filling a list view with track records read from a service reply.
#include <string_view>

#include "json/json_document.h"
#include "shell/runtime.h"

namespace catalogue {

// Appends one row to `view` per element of the array at `array_path` in `doc`
// (at most `limit` rows when `limit` is not negative), in reply order, with
// cells 0 to 4 from the members rid, name, artist, songTimeMinutes and pic as
// text (a missing member gives an empty cell; HTML character references in name
// and artist decoded). Returns the number of rows added.
int append_track_rows(shell::Runtime& ui, shell::UnitRef view, json::JsonDocument& doc,
                      std::string_view array_path, int limit = -1);

}  // namespace catalogue
