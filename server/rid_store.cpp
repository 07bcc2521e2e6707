/*
 * Keeps the path-to-record map behind mutex_ and writes it out as JSON. load replaces the map from
 * the state file or, when that is missing, from the first earlier file found. assign,
 * forget_unseen and add_play change records and set dirty_. save_if_dirty builds the text under
 * mutex_ but writes the file holding only save_mutex_, so lookups and assignments never wait on
 * the disk. load clears the store, so it belongs before any assign.
 */
#include "server/rid_store.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <vector>

#include "server/safe_file.h"
#include "server/text_codec.h"

namespace server {
namespace {

constexpr std::uint32_t kFirstRid = 1000000;
constexpr std::uint32_t kRidSpan = 900000000;  // ids stay below 2^31

// A new id falls in 1000000 to 900999999 and depends on the key alone.
std::uint32_t rid_for(const std::string& key) {
  std::uint32_t h = 2166136261u;  // FNV-1a
  for (const char c : key) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return kFirstRid + h % kRidSpan;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Keys are stored percent-encoded: file names need not be UTF-8, JSON texts must.
std::string percent_decode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Only a complete "%XY" with two hex digits is decoded; a stray "%" or a "%4" is kept as it
    // is.
    if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A whole number member within [min, max]; nothing when it is missing, of
// another type, fractional or out of range.
std::optional<std::int64_t> whole_member(const nlohmann::json& record, const char* name,
                                         std::int64_t min, std::int64_t max) {
  const auto it = record.find(name);
  if (it == record.end()) return std::nullopt;
  // Unsigned and signed integers are checked separately, and the bound is tested before the cast,
  // so a huge value cannot wrap into range. Floats, strings and other types give nothing.
  if (it->is_number_unsigned()) {
    const auto v = it->get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(max) || static_cast<std::int64_t>(v) < min) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(v);
  }
  if (it->is_number_integer()) {
    const auto v = it->get<std::int64_t>();
    if (v < min || v > max) return std::nullopt;
    return v;
  }
  return std::nullopt;
}

std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// A record's "seen" time is written again at most this often, so a running
// service does not rewrite its state after every scan.
constexpr std::int64_t kSeenResolutionMs = 24LL * 3600 * 1000;
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

}  // namespace

RidStore::RidStore(std::filesystem::path file, std::vector<std::filesystem::path> earlier)
    : file_(std::move(file)), earlier_(std::move(earlier)) {}

bool RidStore::load(std::string& error) {
  std::lock_guard lock(mutex_);
  records_.clear();
  used_.clear();
  if (file_.empty()) return true;
  FileText text = read_regular_file(file_, kMaxStateBytes, true);
  std::filesystem::path from = file_;
  // An earlier version's file is read once: the next save goes to file_.
  // Those lay where others may write, so a link there is not followed.
  for (size_t i = 0; text.outcome == FileText::kMissing && i < earlier_.size(); ++i) {
    text = read_regular_file(earlier_[i], kMaxStateBytes, false);
    from = earlier_[i];
    // Only an earlier file that was actually read marks the store dirty, so the next save copies
    // it to file_.
    if (text.outcome == FileText::kRead) dirty_ = true;
  }
  if (text.outcome == FileText::kMissing) return true;
  if (text.outcome == FileText::kRefused) {
    error = text.error;
    return false;
  }
  const auto doc = nlohmann::json::parse(text.text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("tracks") ||
      !doc["tracks"].is_array()) {
    error = from.string() + " is not a catalogue state file";
    // A broken file does not, through this flag, cause the empty store to be saved.
    dirty_ = false;
    return false;
  }
  // Values of the wrong type or out of range are dropped one by one, so a
  // hand-edited file keeps everything that is still sound.
  const std::int64_t loaded_ms = now_ms();
  for (const auto& t : doc["tracks"]) {
    if (!t.is_object() || !t.contains("path") || !t["path"].is_string()) continue;
    const auto rid = whole_member(t, "rid", 1, std::numeric_limits<std::uint32_t>::max());
    // A record without a valid id is skipped, and so is one whose id an earlier record already
    // holds; the first holder keeps the id.
    if (!rid || used_.count(static_cast<std::uint32_t>(*rid))) continue;
    TrackRecord r;
    r.rid = static_cast<std::uint32_t>(*rid);
    r.added_ms = whole_member(t, "added", 0, kMax).value_or(0);
    r.plays = whole_member(t, "plays", 0, kMax).value_or(0);
    // Older files have no "seen": count their records as seen now.
    r.seen_ms = whole_member(t, "seen", 0, kMax).value_or(loaded_ms);
    records_[percent_decode(t["path"].get<std::string>())] = r;
    used_.insert(r.rid);
  }
  return true;
}

bool RidStore::empty() const {
  std::lock_guard lock(mutex_);
  return records_.empty();
}

TrackRecord RidStore::assign(const std::string& key, std::int64_t added_ms, std::int64_t now_ms) {
  std::lock_guard lock(mutex_);
  if (const auto it = records_.find(key); it != records_.end()) {
    // The seen time moves only once a day has passed. If a key was seen at T, a call at T+23h
    // changes nothing. A call at T+25h stores the new time and marks the store dirty.
    if (now_ms - it->second.seen_ms >= kSeenResolutionMs) {
      it->second.seen_ms = now_ms;
      dirty_ = true;
    }
    return it->second;
  }
  // On a collision the id steps up by one and wraps from the top of the span back to kFirstRid. A
  // loaded id that lies outside the span still counts as taken.
  std::uint32_t rid = rid_for(key);
  while (used_.count(rid)) rid = rid + 1 >= kFirstRid + kRidSpan ? kFirstRid : rid + 1;
  TrackRecord r{rid, added_ms, 0, now_ms};
  records_[key] = r;
  used_.insert(rid);
  dirty_ = true;
  return r;
}

std::optional<TrackRecord> RidStore::find(const std::string& key) const {
  std::lock_guard lock(mutex_);
  if (const auto it = records_.find(key); it != records_.end()) return it->second;
  return std::nullopt;
}

void RidStore::forget_unseen(std::int64_t before_ms) {
  std::lock_guard lock(mutex_);
  for (auto it = records_.begin(); it != records_.end();) {
    if (it->second.seen_ms < before_ms) {
      // The id is released as well, so a later new key may receive it.
      used_.erase(it->second.rid);
      it = records_.erase(it);
      dirty_ = true;
    } else {
      ++it;
    }
  }
}

void RidStore::add_play(const std::string& key) {
  std::lock_guard lock(mutex_);
  // Unknown keys are ignored, and a count that reaches kMax stops growing rather than overflowing.
  if (const auto it = records_.find(key); it != records_.end() && it->second.plays < kMax) {
    ++it->second.plays;
    dirty_ = true;
  }
}

bool RidStore::save_if_dirty(std::string& error) {
  std::lock_guard save_lock(save_mutex_);
  std::string text;
  {
    std::lock_guard lock(mutex_);
    if (!dirty_ || file_.empty()) return true;
    std::vector<const std::pair<const std::string, TrackRecord>*> sorted;
    for (const auto& entry : records_) sorted.push_back(&entry);
    // Sorting by path makes the file's order independent of the hash map's, so equal contents give
    // equal files.
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
    auto tracks = nlohmann::json::array();
    for (const auto* entry : sorted) {
      tracks.push_back({{"path", percent_encode_path(entry->first)},
                        {"rid", entry->second.rid},
                        {"added", entry->second.added_ms},
                        {"plays", entry->second.plays},
                        {"seen", entry->second.seen_ms}});
    }
    text = nlohmann::json{{"format", 1}, {"tracks", tracks}}.dump(1) + "\n";
    // dirty_ is cleared before the write. A change made during the write sets it again, and a
    // failed write restores it below.
    dirty_ = false;
  }
  std::error_code ec;
  // Errors from creating the folder are ignored here; only replace_file's result decides the
  // outcome.
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
  if (!replace_file(file_, text, error)) {
    std::lock_guard lock(mutex_);
    dirty_ = true;
    return false;
  }
  return true;
}

}  // namespace server
