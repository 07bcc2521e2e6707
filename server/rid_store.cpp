#include "server/rid_store.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "server/text_codec.h"

namespace server {
namespace {

constexpr std::uint32_t kFirstRid = 1000000;
constexpr std::uint32_t kRidSpan = 900000000;  // ids stay below 2^31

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
    if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

RidStore::RidStore(std::filesystem::path file) : file_(std::move(file)) {}

bool RidStore::load(std::string& error) {
  std::lock_guard lock(mutex_);
  records_.clear();
  used_.clear();
  if (file_.empty()) return true;
  std::error_code ec;
  if (!std::filesystem::exists(file_, ec)) return true;
  std::ifstream in(file_, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) {
    error = "cannot read " + file_.string();
    return false;
  }
  const auto doc = nlohmann::json::parse(text.str(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("tracks") ||
      !doc["tracks"].is_array()) {
    error = file_.string() + " is not a catalogue state file";
    return false;
  }
  for (const auto& t : doc["tracks"]) {
    if (!t.is_object() || !t.contains("path") || !t["path"].is_string() || !t.contains("rid") ||
        !t["rid"].is_number_unsigned()) {
      continue;
    }
    TrackRecord r;
    r.rid = t["rid"].get<std::uint32_t>();
    if (r.rid == 0 || used_.count(r.rid)) continue;
    r.added_ms = t.value("added", std::int64_t{0});
    r.plays = t.value("plays", std::int64_t{0});
    records_[percent_decode(t["path"].get<std::string>())] = r;
    used_.insert(r.rid);
  }
  return true;
}

bool RidStore::empty() const {
  std::lock_guard lock(mutex_);
  return records_.empty();
}

TrackRecord RidStore::assign(const std::string& key, std::int64_t added_ms) {
  std::lock_guard lock(mutex_);
  if (const auto it = records_.find(key); it != records_.end()) return it->second;
  std::uint32_t rid = rid_for(key);
  while (used_.count(rid)) rid = rid + 1 >= kFirstRid + kRidSpan ? kFirstRid : rid + 1;
  TrackRecord r{rid, added_ms, 0};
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

void RidStore::add_play(const std::string& key) {
  std::lock_guard lock(mutex_);
  if (const auto it = records_.find(key); it != records_.end()) {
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
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
    auto tracks = nlohmann::json::array();
    for (const auto* entry : sorted) {
      tracks.push_back({{"path", percent_encode_path(entry->first)},
                        {"rid", entry->second.rid},
                        {"added", entry->second.added_ms},
                        {"plays", entry->second.plays}});
    }
    text = nlohmann::json{{"format", 1}, {"tracks", tracks}}.dump(1) + "\n";
    dirty_ = false;
  }
  std::error_code ec;
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
  const auto temp = std::filesystem::path(file_.string() + ".tmp");
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out) {
      error = "cannot write " + temp.string();
      std::lock_guard lock(mutex_);
      dirty_ = true;
      return false;
    }
  }
  std::filesystem::rename(temp, file_, ec);
  if (ec) {
    error = "cannot replace " + file_.string() + ": " + ec.message();
    std::lock_guard lock(mutex_);
    dirty_ = true;
    return false;
  }
  return true;
}

}  // namespace server
