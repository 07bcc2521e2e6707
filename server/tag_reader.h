#pragma once
// What the catalogue reads from an MP3 file: its tags, its length and its
// embedded cover picture. Blocks on file reads; never throws: an unreadable or
// broken file gives empty tags and a length of 0.
#include <filesystem>
#include <optional>
#include <string>

namespace server {

struct TrackTags {
  std::string title;   // UTF-8; empty when the file has none
  std::string artist;  // UTF-8
  std::string album;   // UTF-8
  int year = 0;
  int track_number = 0;
  int duration_ms = 0;
  bool has_cover = false;  // an attached picture is embedded
};

struct Picture {
  std::string mime_type;  // as the tag says, e.g. "image/jpeg"
  std::string bytes;
};

// Once per process, before any read: old tags in 8-bit text frames are mostly
// GBK on Chinese systems; read those as GBK when they look like it.
void install_tag_text_handlers();

TrackTags read_track_tags(const std::filesystem::path& file);

// The front cover (or else the first picture) embedded in the file; nothing
// when the picture, or the whole tag holding it, is larger than `max_bytes`, so
// a huge tag is never read into memory.
std::optional<Picture> read_embedded_cover(const std::filesystem::path& file, size_t max_bytes);

}  // namespace server
