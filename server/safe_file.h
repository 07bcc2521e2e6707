#pragma once
// Reading and replacing the service's own small files (state, port file)
// where others may have planted links, FIFOs or devices: only regular files
// are read, and only up to a limit; a new version is written to a fresh
// temporary beside the file, never through a name someone else made.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace server {

// Opens `rel` ("a/b/c.mp3"; empty, "." and ".." names are refused) beneath the folder open as
// `folder`, following no symbolic link on the way or at the end: openat2 with
// RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS where the kernel has it, otherwise (or
// with `one_name_at_a_time`) one name at a time with O_NOFOLLOW. The
// descriptor, or -1 with errno set.
int open_beneath(int folder, const std::string& rel, int flags, bool one_name_at_a_time = false);

struct FileText {
  enum Outcome { kRead, kMissing, kRefused } outcome = kMissing;
  std::string text;
  std::string error;  // why it was refused
};

// The content of `file` when it is a regular file of at most `limit` bytes.
// With `follow_links` false, a link at the last step is refused too.
FileText read_regular_file(const std::filesystem::path& file, size_t limit, bool follow_links);

// Replaces `file` with `text`: written to a temporary made with O_EXCL and
// O_NOFOLLOW beside it, then renamed over it. Refuses to replace anything but
// a regular file. False, with `error`, when it fails; no temporary is left.
bool replace_file(const std::filesystem::path& file, std::string_view text, std::string& error);

}  // namespace server
