#pragma once
// The catalogue's memory across restarts: for every file it has ever indexed
// (keyed by its path relative to the music folder) the numeric id handed to the
// player, when it was first seen and how often it was played. Kept as a small
// JSON file, replaced atomically on save. Thread-safe.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace server {

struct TrackRecord {
  std::uint32_t rid = 0;
  std::int64_t added_ms = 0;  // milliseconds since the epoch
  std::int64_t plays = 0;
  std::int64_t seen_ms = 0;  // when a scan last found the file
};

class RidStore {
 public:
  // The longest state file read; far more than a large library needs.
  static constexpr size_t kMaxStateBytes = 64u << 20;

  // `file` empty: nothing is read or written. `earlier`: where the state may
  // still lie from an earlier version, read when `file` does not exist.
  explicit RidStore(std::filesystem::path file, std::vector<std::filesystem::path> earlier = {});

  // Reads the file (a regular file of at most kMaxStateBytes). A missing file
  // is an empty store; an unreadable, oversized or broken one gives false with
  // `error` set and leaves the store empty.
  bool load(std::string& error);
  bool empty() const;
  const std::filesystem::path& file() const { return file_; }

  // The record of `key`, noting that the file exists at `now_ms`; a key seen for
  // the first time gets a new id (derived from the key, so ids mostly survive
  // even a lost state file) and `added_ms`.
  TrackRecord assign(const std::string& key, std::int64_t added_ms, std::int64_t now_ms);
  // Drops the records of files no scan has found since `before_ms`.
  void forget_unseen(std::int64_t before_ms);
  std::optional<TrackRecord> find(const std::string& key) const;
  void add_play(const std::string& key);

  // Writes the file when anything changed since the last write. Blocks on disk.
  bool save_if_dirty(std::string& error);

 private:
  std::filesystem::path file_;
  std::vector<std::filesystem::path> earlier_;
  mutable std::mutex mutex_;
  std::mutex save_mutex_;  // one writer of the file at a time
  std::unordered_map<std::string, TrackRecord> records_;
  std::unordered_set<std::uint32_t> used_;
  bool dirty_ = false;
};

}  // namespace server
