#include "server/library.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "server/safe_file.h"
#include "server/tag_reader.h"
#include "server/text_codec.h"
#include "text/ascii.h"

namespace server {
namespace fs = std::filesystem;

namespace {

// A file younger than this at scan time may still be being copied in.
constexpr std::int64_t kSettleNs = 5'000'000'000;
// Without folder watches, folders are looked at no more often than this.
constexpr std::int64_t kFolderCheckNs = 1'000'000'000;
// Records of files no scan has found for this long are dropped.
constexpr std::int64_t kForgetAfterMs = 90LL * 24 * 3600 * 1000;

std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t now_ns() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

struct FileStat {
  bool ok = false;
  bool is_dir = false;
  bool is_file = false;
  std::int64_t size = 0;
  std::int64_t mtime_ns = 0;
};

FileStat stat_of(const fs::path& p) {
  struct stat st {};
  FileStat s;
  if (::stat(p.c_str(), &st) != 0) return s;
  s.ok = true;
  s.is_dir = S_ISDIR(st.st_mode);
  s.is_file = S_ISREG(st.st_mode);
  s.size = static_cast<std::int64_t>(st.st_size);
  s.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  return s;
}

bool has_mp3_extension(std::string_view name) {
  if (name.size() < 4) return false;
  return text::equal_ignoring_case(name.substr(name.size() - 4), ".mp3");
}

bool is_hidden(const fs::path& p) {
  const std::string name = p.filename().string();
  return !name.empty() && name[0] == '.';
}

// True when no part of `rel` (relative to the music folder) is hidden.
bool visible_path(const fs::path& rel) {
  return std::none_of(rel.begin(), rel.end(), [](const fs::path& part) {
    const std::string name = part.string();
    return !name.empty() && name[0] == '.';
  });
}

// "song - singer" from a file name; the singer is what follows the last " - ".
std::pair<std::string, std::string> split_file_name(const std::string& stem) {
  const auto at = stem.rfind(" - ");
  if (at == std::string::npos || at == 0) return {stem, ""};
  return {stem.substr(0, at), stem.substr(at + 3)};
}

Track make_track(const fs::path& file, const std::string& rel, const FileStat& st) {
  Track t;
  t.rel_path = rel;
  t.file = file;
  t.size = st.size;
  t.mtime_ns = st.mtime_ns;
  const TrackTags tags = read_track_tags(file);
  const auto [song, singer] = split_file_name(file_name_to_utf8(file.stem().string()));
  t.name = tags.title.empty() ? song : tags.title;
  t.artist = tags.artist.empty() ? singer : tags.artist;
  t.album = tags.album;
  t.year = tags.year;
  t.track_number = tags.track_number;
  t.duration_s = static_cast<int>(std::lround(tags.duration_ms / 1000.0));
  t.has_cover = tags.has_cover;
  t.name_key = fold_for_match(t.name);
  t.artist_key = fold_for_match(t.artist);
  t.album_key = fold_for_match(t.album);
  return t;
}

}  // namespace

const Track* Snapshot::find(std::uint32_t rid) const {
  const auto it = by_rid.find(rid);
  return it == by_rid.end() ? nullptr : &tracks[it->second];
}

Library::Library(fs::path music_folder, fs::path state_file, std::vector<fs::path> earlier)
    : root_(std::move(music_folder)),
      store_(std::move(state_file), std::move(earlier)),
      snapshot_(std::make_shared<Snapshot>()) {}

Library::~Library() {
  if (folder_fd_ >= 0) ::close(folder_fd_);
}

bool Library::open(std::string& error, std::string& warning) {
  std::error_code ec;
  const fs::path canonical = fs::canonical(root_, ec);
  if (ec || !fs::is_directory(canonical, ec)) {
    error = "music folder " + root_.string() + " is not a folder";
    return false;
  }
  root_ = canonical;
  folder_fd_ = ::open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd_ < 0) {
    error = "music folder " + root_.string() + " cannot be opened";
    return false;
  }
  if (!store_.load(warning)) warning += "; starting a new one";
  first_index_ = store_.empty();
  std::lock_guard lock(scan_mutex_);
  scan_locked();
  first_index_ = false;
  return true;
}

std::shared_ptr<const Snapshot> Library::snapshot() const {
  std::lock_guard lock(snapshot_mutex_);
  return snapshot_;
}

void Library::refresh_if_changed() {
  std::lock_guard lock(scan_mutex_);
  bool changed = false;
  if (watch_.working()) {
    changed = watch_.changed();
  } else if (const std::int64_t now = now_ns(); now - last_folder_check_ns_ >= kFolderCheckNs) {
    last_folder_check_ns_ = now;
    for (const auto& [folder, mtime] : folder_times_) {
      const FileStat st = stat_of(folder);
      if (!st.ok || st.mtime_ns != mtime) {
        changed = true;
        break;
      }
    }
  }
  for (size_t i = 0; !changed && i < unsettled_.size(); ++i) {
    const FileStat st = stat_of(unsettled_[i].file);
    changed = !st.ok || st.size != unsettled_[i].size || st.mtime_ns != unsettled_[i].mtime_ns;
  }
  if (changed) scan_locked();
}

void Library::rescan() {
  std::lock_guard lock(scan_mutex_);
  scan_locked();
}

void Library::scan_locked() {
  const auto previous = snapshot();
  std::unordered_map<std::string, const Track*> known;
  for (const auto& t : previous->tracks) known[t.rel_path] = &t;

  auto next = std::make_shared<Snapshot>();
  std::vector<std::pair<fs::path, std::int64_t>> folders;
  std::vector<Unsettled> unsettled;
  const std::int64_t scan_ns = now_ns();
  const std::int64_t scan_ms = now_ms();

  // Watching starts before the walk, so nothing that changes during it is missed.
  watch_.restart();
  watch_.add(root_);
  folders.emplace_back(root_, stat_of(root_).mtime_ns);
  std::error_code ec;
  fs::recursive_directory_iterator it(root_, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path& p = it->path();
    if (is_hidden(p)) {
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    if (it->is_symlink(ec)) {
      // Links are followed only to files that are themselves inside the folder.
      if (!has_mp3_extension(p.filename().string())) continue;
      // A link is a track only when what it names would be one itself: an
      // MP3 that is not hidden.
      const fs::path target = fs::canonical(p, ec);
      if (ec || !contains(target) || !has_mp3_extension(target.filename().string()) ||
          !visible_path(target.lexically_relative(root_))) {
        ec.clear();
        continue;
      }
    }
    const FileStat st = stat_of(p);
    if (!st.ok) continue;
    if (st.is_dir) {
      watch_.add(p);
      folders.emplace_back(p, st.mtime_ns);
      continue;
    }
    if (!st.is_file || !has_mp3_extension(p.filename().string())) continue;

    const std::string rel = p.lexically_relative(root_).generic_string();
    Track t;
    const auto old = known.find(rel);
    if (old != known.end() && old->second->size == st.size &&
        old->second->mtime_ns == st.mtime_ns) {
      t = *old->second;
    } else {
      t = make_track(p, rel, st);
    }
    const TrackRecord record =
        store_.assign(rel, first_index_ ? st.mtime_ns / 1'000'000 : scan_ms, scan_ms);
    t.rid = record.rid;
    t.added_ms = record.added_ms;
    // Files are served without following links: a linked track is handed
    // out under the path of the file it names.
    t.serve_path = rel;
    if (it->is_symlink(ec)) {
      std::error_code link_ec;
      const fs::path target = fs::canonical(p, link_ec);
      if (!link_ec) t.serve_path = target.lexically_relative(root_).generic_string();
    }
    ec.clear();
    if (scan_ns - st.mtime_ns < kSettleNs) unsettled.push_back({p, st.size, st.mtime_ns});
    next->tracks.push_back(std::move(t));
  }

  folder_times_ = std::move(folders);
  unsettled_ = std::move(unsettled);
  if (ec) {
    // A walk cut short would make the rest of the library vanish; keep what was
    // known until the next full rescan tries again.
    return;
  }

  // Only a whole walk may forget: files gone for a long time lose their ids and
  // counts, so the state does not grow for ever; a folder away for a while
  // (an unplugged disc) keeps them.
  store_.forget_unseen(scan_ms - kForgetAfterMs);
  std::sort(next->tracks.begin(), next->tracks.end(),
            [](const Track& a, const Track& b) { return a.rel_path < b.rel_path; });
  for (size_t i = 0; i < next->tracks.size(); ++i) next->by_rid[next->tracks[i].rid] = i;
  {
    std::lock_guard lock(snapshot_mutex_);
    snapshot_ = std::move(next);
  }
  std::string ignored;
  store_.save_if_dirty(ignored);
}

void Library::count_play(std::uint32_t rid) {
  const auto snap = snapshot();
  if (const Track* t = snap->find(rid)) store_.add_play(t->rel_path);
}

std::unordered_map<std::uint32_t, std::int64_t> Library::play_counts() const {
  std::unordered_map<std::uint32_t, std::int64_t> counts;
  const auto snap = snapshot();
  for (const auto& t : snap->tracks) {
    if (const auto r = store_.find(t.rel_path); r && r->plays > 0) counts[t.rid] = r->plays;
  }
  return counts;
}

bool Library::save_state(std::string& error) {
  return store_.save_if_dirty(error);
}

bool Library::contains(const fs::path& file) const {
  auto r = root_.begin();
  auto f = file.begin();
  for (; r != root_.end(); ++r, ++f) {
    if (f == file.end() || *r != *f) return false;
  }
  return f != file.end();
}

namespace {

// `fd` when it is open on a regular file; closed and -1 otherwise.
int regular_only(int fd) {
  struct stat st {};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Non-blocking, so a FIFO in the folder cannot hold the opening thread.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

}  // namespace

int Library::open_inside(const fs::path& file) const {
  if (folder_fd_ < 0 || !contains(file)) return -1;
  return regular_only(
      open_beneath(folder_fd_, file.lexically_relative(root_).string(), kReadFlags));
}

int Library::open_media(std::string_view rel_path) const {
  if (folder_fd_ < 0) return -1;
  if (rel_path.empty() || rel_path.find('\0') != std::string_view::npos) return -1;
  if (!has_mp3_extension(rel_path)) return -1;
  size_t start = 0;
  while (start <= rel_path.size()) {
    size_t end = rel_path.find('/', start);
    if (end == std::string_view::npos) end = rel_path.size();
    const std::string_view segment = rel_path.substr(start, end - start);
    // Empty, "." and ".." segments and hidden names never name a library file.
    if (segment.empty() || segment[0] == '.') return -1;
    start = end + 1;
  }
  // Opened beneath the folder without following any link, and only what was
  // opened is served: a link swapped in after a check cannot lead out.
  return regular_only(open_beneath(folder_fd_, std::string(rel_path), kReadFlags));
}

}  // namespace server
