#pragma once
// The music folder as the catalogue sees it: every MP3 below it with its tags
// and its stable id. Scans keep tags of unchanged files; a cheap check before
// each request notices added, removed and renamed files, and a periodic full
// rescan catches files rewritten in place. Thread-safe: readers take an
// immutable snapshot, scans run one at a time.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/folder_watch.h"
#include "server/rid_store.h"

namespace server {

struct Track {
  std::uint32_t rid = 0;
  std::string rel_path;        // bytes as on disk, "/"-separated, below the music folder
  std::string serve_path;      // the same, or for a link the file it names
  std::filesystem::path file;  // absolute
  std::string name;            // UTF-8; from the tags, else from "song - singer.mp3"
  std::string artist;
  std::string album;
  int year = 0;
  int track_number = 0;
  int duration_s = 0;  // rounded to the nearest second
  bool has_cover = false;
  std::int64_t size = 0;
  std::int64_t mtime_ns = 0;
  std::int64_t added_ms = 0;  // when the catalogue first saw the file
  // Lower-case forms of name, artist and album for matching.
  std::string name_key, artist_key, album_key;
};

struct Snapshot {
  std::vector<Track> tracks;  // ordered by rel_path
  std::unordered_map<std::uint32_t, size_t> by_rid;
  const Track* find(std::uint32_t rid) const;
};

class Library {
 public:
  // `state_file` empty: ids are derived but not saved. `earlier_state_files`:
  // read once when `state_file` does not exist yet.
  Library(std::filesystem::path music_folder, std::filesystem::path state_file,
          std::vector<std::filesystem::path> earlier_state_files = {});
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Loads the state and indexes the folder. False (with `error`) when the folder
  // is missing or not a folder. A broken state file is reported in `warning`
  // and replaced. Blocks for the whole first scan.
  bool open(std::string& error, std::string& warning);

  std::shared_ptr<const Snapshot> snapshot() const;

  // Rescans when a folder below the music folder changed, or a file that was
  // still being written at the last scan changed, since the last scan. Cheap
  // otherwise, however large the library: the folders are watched (inotify);
  // where they cannot be, they are looked at no more than once a second.
  // Blocks while a scan runs.
  void refresh_if_changed();
  // Walks the whole folder again, re-reading the tags of changed files.
  void rescan();

  // Counts one play of the track (its link was handed out).
  void count_play(std::uint32_t rid);
  std::unordered_map<std::uint32_t, std::int64_t> play_counts() const;

  // Writes the state file if it changed; errors go to `error`.
  bool save_state(std::string& error);

  const std::filesystem::path& root() const { return root_; }

  // The MP3 file a URL path names, relative to the music folder (bytes as on
  // disk), opened for reading: only non-hidden regular ".mp3" files reached
  // from the folder without a symbolic link, so "..", absolute paths and links
  // are refused. -1 when refused; the caller owns the descriptor.
  int open_media(std::string_view rel_path) const;

  // `file` (a real path inside the music folder) opened for reading beneath
  // the folder without following a link; only a regular file. -1 otherwise.
  int open_inside(const std::filesystem::path& file) const;

  // True when `file` (canonical) lies inside the music folder.
  bool contains(const std::filesystem::path& file) const;

 private:
  void scan_locked();

  std::filesystem::path root_;  // canonical once opened
  int folder_fd_ = -1;          // root_, opened once (O_PATH)
  RidStore store_;
  bool first_index_ = false;  // files found by the very first index keep their own dates

  mutable std::mutex snapshot_mutex_;
  std::shared_ptr<const Snapshot> snapshot_;

  std::mutex scan_mutex_;
  std::vector<std::pair<std::filesystem::path, std::int64_t>> folder_times_;
  FolderWatch watch_;
  std::int64_t last_folder_check_ns_ = 0;
  struct Unsettled {
    std::filesystem::path file;
    std::int64_t size;
    std::int64_t mtime_ns;
  };
  std::vector<Unsettled> unsettled_;
};

}  // namespace server
