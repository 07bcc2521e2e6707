/*
 * Picks and orders tracks for search and the charts. find_tracks bounds and folds the key, splits
 * it into distinct words, and keeps the tracks where every word appears in the name, artist or
 * album key. It then sorts them by match rank, then name, artist and id. The charts sort by added
 * time or play count, with tie-breaks that make the order total, and page_of slices any of these
 * lists.
 */
#include "server/search.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "server/text_codec.h"

namespace server {
namespace {

// Every word costs a pass over the whole library, so a hostile key of
// thousands of words could hold a service thread for seconds: a key is read
// up to these limits, which no title needs.
constexpr size_t kMaxKeyWords = 8;

// Words split on spaces and tabs only. A repeated word is dropped without counting toward the
// eight, so "a b a c" gives a, b, c.
std::vector<std::string> words_of(const std::string& folded) {
  std::vector<std::string> words;
  size_t pos = 0;
  while (pos < folded.size() && words.size() < kMaxKeyWords) {
    const size_t start = folded.find_first_not_of(" \t", pos);
    if (start == std::string::npos) break;
    size_t end = folded.find_first_of(" \t", start);
    if (end == std::string::npos) end = folded.size();
    std::string word = folded.substr(start, end - start);
    // A repeated word narrows nothing.
    if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
    pos = end;
  }
  return words;
}

bool by_name(const Track* a, const Track* b) {
  return std::tie(a->name_key, a->artist_key, a->rid) <
         std::tie(b->name_key, b->artist_key, b->rid);
}

}  // namespace

std::string_view bounded_key(std::string_view key) {
  if (key.size() <= kMaxKeyBytes) return key;
  size_t end = kMaxKeyBytes;
  // Cut before a UTF-8 continuation byte, never inside a character.
  while (end > 0 && (static_cast<unsigned char>(key[end]) & 0xC0) == 0x80) --end;
  return key.substr(0, end);
}

std::vector<const Track*> find_tracks(const Snapshot& library, std::string_view key) {
  const std::string folded = fold_for_match(bounded_key(key));
  const std::vector<std::string> words = words_of(folded);
  std::vector<std::pair<int, const Track*>> hits;
  for (const Track& t : library.tracks) {
    // A blank key keeps every track at rank 0, so they come out ordered by name alone.
    if (words.empty()) {
      hits.emplace_back(0, &t);
      continue;
    }
    bool all = true;
    for (const auto& w : words) {
      if (t.name_key.find(w) == std::string::npos && t.artist_key.find(w) == std::string::npos &&
          t.album_key.find(w) == std::string::npos) {
        all = false;
        break;
      }
    }
    if (!all) continue;
    // With one word the name must equal that word; with several, it must equal the whole folded
    // key, spacing included.
    const std::string whole = words.size() == 1 ? words[0] : folded;
    // Rank 3 means the first word was found in neither the name nor the artist, so it is in the
    // album.
    int rank = 3;
    if (t.name_key == whole) {
      rank = 0;
    } else if (t.name_key.find(words[0]) != std::string::npos) {
      rank = 1;
    } else if (t.artist_key.find(words[0]) != std::string::npos) {
      rank = 2;
    }
    hits.emplace_back(rank, &t);
  }
  std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return by_name(a.second, b.second);
  });
  std::vector<const Track*> out;
  out.reserve(hits.size());
  for (const auto& h : hits) out.push_back(h.second);
  return out;
}

std::vector<const Track*> recent_tracks(const Snapshot& library) {
  std::vector<const Track*> out;
  for (const Track& t : library.tracks) out.push_back(&t);
  std::sort(out.begin(), out.end(), [](const Track* a, const Track* b) {
    // Newest added first, then newest modification time, then path, so tracks added together keep
    // a fixed order.
    if (a->added_ms != b->added_ms) return a->added_ms > b->added_ms;
    if (a->mtime_ns != b->mtime_ns) return a->mtime_ns > b->mtime_ns;
    return a->rel_path < b->rel_path;
  });
  return out;
}

std::vector<const Track*> most_played_tracks(
    const Snapshot& library, const std::unordered_map<std::uint32_t, std::int64_t>& plays) {
  const auto count = [&](const Track* t) {
    const auto it = plays.find(t->rid);
    return it == plays.end() ? std::int64_t{0} : it->second;
  };
  std::vector<const Track*> out;
  for (const Track& t : library.tracks) out.push_back(&t);
  std::sort(out.begin(), out.end(), [&](const Track* a, const Track* b) {
    const auto ca = count(a), cb = count(b);
    if (ca != cb) return ca > cb;
    return by_name(a, b);
  });
  return out;
}

std::vector<const Track*> page_of(const std::vector<const Track*>& all, std::int64_t page,
                                  std::int64_t size) {
  if (page < 1 || size < 1) return {};
  const auto total = static_cast<std::int64_t>(all.size());
  // Compares before multiplying, so a huge page cannot overflow (page - 1) * size. With 25 tracks
  // and size 10, page 3 gives entries 20 to 24 and page 4 stops here, empty.
  if ((page - 1) > total / size) return {};
  const std::int64_t first = (page - 1) * size;
  if (first >= total) return {};
  const std::int64_t last = std::min(total, first + size);
  return {all.begin() + first, all.begin() + last};
}

}  // namespace server
