/*
 * Maps GBK paths to disk names, lists a folder's regular files whose names match a wildcard, and
 * reads whole files up to a size cap. ReplacingFile makes a hidden temporary file with mkstemp
 * beside the target. It writes to that file directly, or through a DirectWriter when `large` is
 * set and the file system allows O_DIRECT. commit syncs the file, gives it the replaced file's
 * mode and renames it over the target; destroying an uncommitted ReplacingFile unlinks the
 * temporary file. write_whole_file runs that sequence in one call.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "text/ascii.h"
#include "text/disk_names.h"
#include "text/gbk.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Characters are one- or two-byte slices. Only single bytes fold ASCII case, so "A" matches "a"
// while two-byte characters must be identical.
bool same_character(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() == 1) return text::ascii_lower(a[0]) == text::ascii_lower(b[0]);
  return a == b;
}

bool write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string disk_path(std::string_view path) {
  return text::disk_name(path);
}

bool wildcard_match(std::string_view pattern, std::string_view name) {
  // Steps a character (one or two GBK bytes) at a time without copying: a
  // large folder matches every name against the same pattern.
  const auto at = [](std::string_view text, std::size_t i) {
    // Each step takes the whole character at i as text::char_length measures it, so "?" consumes
    // one full character, not one byte.
    return text.substr(i, text::char_length(text, i));
  };
  // Greedy match with one back-track point per "*": linear in practice.
  std::size_t pi = 0, ni = 0;
  std::size_t star = std::string_view::npos, star_n = 0;
  while (ni < name.size()) {
    const std::string_view pc = pi < pattern.size() ? at(pattern, pi) : std::string_view();
    const std::string_view nc = at(name, ni);
    // Remembers the star's place and first lets it match nothing.
    if (pc == "*") {
      star = pi;
      pi += pc.size();
      star_n = ni;
    } else if (!pc.empty() && (pc == "?" || same_character(pc, nc))) {
      pi += pc.size();
      ni += nc.size();
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      star_n += at(name, star_n).size();
      ni = star_n;
    } else {
      return false;
    }
  }
  while (pi < pattern.size() && pattern[pi] == '*') ++pi;
  return pi == pattern.size();
}

std::vector<std::string> find_files(std::string_view pattern) {
  std::vector<std::string> names;
  std::size_t slash = pattern.rfind('/');
  std::string folder;
  std::string_view name_pattern = pattern;
  if (slash == std::string_view::npos) {
    folder = ".";
  } else {
    // "/x.mp3" searches "/" rather than an empty folder name.
    folder = slash == 0 ? std::string("/") : std::string(pattern.substr(0, slash));
    name_pattern = pattern.substr(slash + 1);
  }
  DIR* dir = ::opendir(disk_path(folder).c_str());
  if (!dir) return names;
  const int dir_fd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    // The entry's own type spares a stat per file in a large folder; a link
    // (or a file system that gives no type) is still asked what it names.
    if (entry->d_type != DT_REG) {
      // Folders and other types are skipped without a stat. fstatat with flags 0 follows links, so
      // a link to a folder, or a dangling link, is skipped.
      if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
      struct stat st {};
      if (::fstatat(dir_fd, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    }
    // The name is turned back into the program's form so that the pattern compares against it.
    std::string name = text::name_from_disk(entry->d_name);
    if (wildcard_match(name_pattern, name)) names.push_back(std::move(name));
  }
  ::closedir(dir);
  return names;
}

std::optional<std::string> read_whole_file(std::string_view path, std::size_t max_bytes) {
  std::string name = disk_path(path);
  std::error_code ec;
  if (!fs::is_regular_file(name, ec)) return std::nullopt;
  std::uintmax_t size = fs::file_size(name, ec);
  // The size is checked before reading to refuse large files early, and checked again afterwards
  // because the file can grow in between.
  if (ec || size > max_bytes) return std::nullopt;
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || bytes.size() > max_bytes) return std::nullopt;
  return bytes;
}

ReplacingFile::ReplacingFile(std::string_view path, bool large) : target_(disk_path(path)) {
  std::error_code ec;
  if (fs::is_symlink(target_, ec)) {
    // If the link cannot be resolved (a dangling link), target_ stays the link's own path and the
    // rename replaces the link.
    fs::path resolved = fs::canonical(target_, ec);
    if (!ec) target_ = resolved.string();
  }
  struct stat old_stat {};
  if (::stat(target_.c_str(), &old_stat) == 0) {
    mode_ = old_stat.st_mode & 07777;
  } else {
    // The umask can only be read by setting it, so it is set to 0 and restored at once. A new file
    // gets 0666 minus the mask, for example 0644 for a mask of 022.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode_ = 0666 & ~mask;
  }
  const fs::path target(target_);
  std::string name = target.filename().string();
  // Keep the name within the disk's limit whatever the target's length.
  if (name.size() > 200) name = "tunewell";
  // The temporary file sits in the target's folder so that the rename stays within one file
  // system; mkstemp fills in the XXXXXX.
  std::string pattern = (target.parent_path() / ("." + name + ".part-XXXXXX")).string();
  fd_ = ::mkstemp(pattern.data());
  created_ = fd_ >= 0;
  temp_ = pattern;
  if (large && created_) {
    direct_ = std::make_unique<DirectWriter>(temp_.c_str(), fd_);
    // When O_DIRECT is refused, writing falls back to the plain descriptor.
    if (!direct_->ok()) direct_.reset();
  }
}

ReplacingFile::~ReplacingFile() {
  // The writer goes first so that its thread has stopped before fd_ is closed.
  direct_.reset();
  if (fd_ >= 0) ::close(fd_);
  if (created_ && !committed_) ::unlink(temp_.c_str());
}

bool ReplacingFile::write(std::string_view bytes) {
  if (fd_ < 0) return false;
  return direct_ ? direct_->write(bytes) : write_all(fd_, bytes);
}

bool ReplacingFile::commit() {
  if (fd_ < 0) return false;
  if (direct_) {
    const bool written = direct_->finish();
    // The writer is reset before fsync so that its thread has stopped. If finish failed, fd_ stays
    // open, and the destructor closes it and unlinks the temporary file.
    direct_.reset();
    if (!written) return false;
  }
  // mkstemp makes the file private; the file it replaces decides.
  ::fchmod(fd_, static_cast<mode_t>(mode_));
  const bool synced = ::fsync(fd_) == 0;
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  // The rename happens only after a successful fsync and close, so a failing disk leaves the old
  // file in place, and the temporary file is removed on destruction.
  if (!synced || !closed || ::rename(temp_.c_str(), target_.c_str()) != 0) return false;
  committed_ = true;
  return true;
}

bool write_whole_file(std::string_view path, std::string_view bytes) {
  ReplacingFile file(path);
  return file.write(bytes) && file.commit();
}

}  // namespace platform
