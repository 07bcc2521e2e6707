#pragma once
// Choosing and ordering tracks for the search and chart replies. Pure functions
// over a snapshot; the pointers stay valid as long as the snapshot does.
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/library.h"

namespace server {

// The longest search key read, in bytes; longer keys are cut at a character.
constexpr size_t kMaxKeyBytes = 256;

// `key` cut to kMaxKeyBytes without splitting a UTF-8 character.
std::string_view bounded_key(std::string_view key);

// Tracks whose song name, singer or album contain `key`, ignoring case. A key of
// several words matches when every word is found in one of the three; only the
// first eight different words (within kMaxKeyBytes) count. Order:
// name matches first, then singer matches, then album matches; within each, by
// name, singer and id, so pages of one query never overlap. An empty (or blank)
// key matches every track.
std::vector<const Track*> find_tracks(const Snapshot& library, std::string_view key);

// Every track, the most recently added first.
std::vector<const Track*> recent_tracks(const Snapshot& library);

// Every track, the most played first; unplayed tracks follow by name.
std::vector<const Track*> most_played_tracks(
    const Snapshot& library, const std::unordered_map<std::uint32_t, std::int64_t>& plays);

// Entries `(page - 1) * size` to `page * size` of `all` (pages count from 1).
std::vector<const Track*> page_of(const std::vector<const Track*>& all, std::int64_t page,
                                  std::int64_t size);

}  // namespace server
