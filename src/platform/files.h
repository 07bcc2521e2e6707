#pragma once
// File search by wildcard and whole-file reads and writes. Paths and names are
// the program's GBK byte texts with "/" as the separator; they are converted
// to the names on disk here (and for playback in the audio stream) and nowhere else. Every call
// blocks for the file system and reports failure only through its result.
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/direct_writer.h"

namespace platform {

// The names (GBK, without their folder) of the files matching `pattern`: a
// path whose last part may hold the wildcards "*" (any run of characters) and
// "?" (one character), e.g. "/music/*.mp3". Names are compared without regard
// to ASCII case; only files are listed (a link to a file counts, folders never
// do), in the order the folder lists them. A pattern without "/" searches the
// current folder. A missing or unreadable folder gives an empty list. A name
// whose bytes are no UTF-8 comes as text::name_from_disk gives it, so its
// path still opens the file.
std::vector<std::string> find_files(std::string_view pattern);

// True when `name` matches the wildcard `pattern` as find_files compares them.
bool wildcard_match(std::string_view pattern, std::string_view name);

// The whole content of the file at `path`; nullopt when it is missing, is not
// a regular file, cannot be read or holds more than `max_bytes`.
std::optional<std::string> read_whole_file(
    std::string_view path, std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

// A new content for the file at a GBK path, written piece by piece into a
// hidden temporary file beside it and renamed over it by `commit`, so a reader
// sees the old or the new content, never a part. A link is followed: the link
// stays and its target is replaced. The replaced file keeps its permissions; a
// new one gets the ordinary ones. Without a successful `commit` the temporary
// file is removed and the old file stays as it was.
class ReplacingFile {
 public:
  // `large` (a download): the bytes go to the disk as they come, on a thread
  // of their own, where the file system allows (see DirectWriter).
  explicit ReplacingFile(std::string_view path, bool large = false);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // False when the temporary file could not be made (say, no such folder).
  bool ok() const { return fd_ >= 0; }
  bool write(std::string_view bytes);
  // Flushes to disk and renames into place. True when the file was replaced.
  bool commit();

 private:
  std::string target_;
  std::string temp_;
  int fd_ = -1;
  bool created_ = false;
  bool committed_ = false;
  unsigned mode_ = 0;
  std::unique_ptr<DirectWriter> direct_;  // only for large files
};

// Replaces the file at `path` with `bytes` through a ReplacingFile. False on
// failure, with the old file intact.
bool write_whole_file(std::string_view path, std::string_view bytes);

// The name on disk of a GBK path (UTF-8, or the bytes a found name carried).
std::string disk_path(std::string_view path);

}  // namespace platform
