/*
 * Reads tags, length and embedded covers from MP3 files through TagLib, and has TagLib decode
 * 8-bit tag text that is not Latin-1. install_tag_text_handlers registers process-wide handlers
 * that send ID3v1 and ID3v2 8-bit text through decode_8bit, so it must run before the readers for
 * their text to be decoded this way. Both readers open files through ReadOnlyMp3, and
 * read_embedded_cover first checks the ID3v2 header itself so an oversized tag is refused before
 * TagLib parses it.
 */
#include "server/tag_reader.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tfilestream.h>

#include <cstdio>
#include <string_view>

#include "server/text_codec.h"
#include "text/utf8.h"

namespace server {
namespace {

// Text stops at the first NUL. Valid UTF-8, plain ASCII included, is kept as is; otherwise bytes
// passing looks_like_gbk_text are converted from GBK, and anything else is read as Latin-1, which
// accepts every byte.
TagLib::String decode_8bit(const TagLib::ByteVector& data) {
  std::string_view bytes(data.data(), data.size());
  bytes = bytes.substr(0, bytes.find('\0'));
  if (text::is_valid_utf8(bytes)) return TagLib::String(std::string(bytes), TagLib::String::UTF8);
  if (looks_like_gbk_text(bytes)) {
    return TagLib::String(gb18030_to_utf8(bytes), TagLib::String::UTF8);
  }
  return TagLib::String(std::string(bytes), TagLib::String::Latin1);
}

class Id3v2Text : public TagLib::ID3v2::Latin1StringHandler {
 public:
  TagLib::String parse(const TagLib::ByteVector& data) const override { return decode_8bit(data); }
};

class Id3v1Text : public TagLib::ID3v1::StringHandler {
 public:
  TagLib::String parse(const TagLib::ByteVector& data) const override {
    return decode_8bit(data).stripWhiteSpace();
  }
};

// TagLib reports broken frames on stderr; the service's stderr is its request log.
class QuietDebug : public TagLib::DebugListener {
 public:
  void printMessage(const TagLib::String&) override {}
};

std::string utf8(const TagLib::String& s) {
  return s.stripWhiteSpace().to8Bit(true);
}

}  // namespace

// The handlers are function-local statics so they live until the process ends, since only their
// addresses are handed to TagLib.
void install_tag_text_handlers() {
  static const Id3v2Text id3v2;
  static const Id3v1Text id3v1;
  static QuietDebug quiet;
  TagLib::ID3v2::Tag::setLatin1StringHandler(&id3v2);
  TagLib::ID3v1::Tag::setStringHandler(&id3v1);
  TagLib::setDebugListener(&quiet);
}

namespace {

// TagLib opens a file for writing when it may; closing it then tells every
// inotify watcher (this service's own included) that the file was written.
// Tags are only read, so the file is opened for reading only.
struct ReadOnlyMp3 {
  // `properties` asks TagLib to also compute audio properties such as length; only read_track_tags
  // needs them, so cover reads skip that work. The `true` opens the stream read-only.
  explicit ReadOnlyMp3(const std::filesystem::path& file, bool properties = false)
      : stream(file.c_str(), true),
        mp3(&stream, TagLib::ID3v2::FrameFactory::instance(), properties,
            TagLib::AudioProperties::Average) {}
  // Declared before `mp3` so it is built first and destroyed last, as `mp3` reads through a
  // pointer to it.
  TagLib::FileStream stream;
  TagLib::MPEG::File mp3;
};

}  // namespace

TrackTags read_track_tags(const std::filesystem::path& file) {
  TrackTags tags;
  ReadOnlyMp3 opened(file, true);
  TagLib::MPEG::File& mp3 = opened.mp3;
  // An unopenable or non-MPEG file gives the default TrackTags: empty strings and zeros.
  if (!mp3.isValid()) return tags;
  if (const TagLib::Tag* tag = mp3.tag()) {
    tags.title = utf8(tag->title());
    tags.artist = utf8(tag->artist());
    tags.album = utf8(tag->album());
    tags.year = static_cast<int>(tag->year());
    tags.track_number = static_cast<int>(tag->track());
  }
  if (const auto* props = mp3.audioProperties()) tags.duration_ms = props->lengthInMilliseconds();
  // Counts any APIC frame, even one whose picture is empty and would be skipped by
  // read_embedded_cover.
  if (mp3.hasID3v2Tag()) tags.has_cover = !mp3.ID3v2Tag()->frameListMap()["APIC"].isEmpty();
  return tags;
}

std::optional<Picture> read_embedded_cover(const std::filesystem::path& file, size_t max_bytes) {
  // The tag's size is in its header ("ID3", version, flags, four 7-bit bytes).
  unsigned char header[10] = {};
  if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
    const size_t got = std::fread(header, 1, sizeof header, f);
    std::fclose(f);
    if (got == sizeof header && header[0] == 'I' && header[1] == 'D' && header[2] == '3') {
      // Each of the four size bytes carries 7 bits, high byte first: bytes 00 00 02 01 give 2<<7 |
      // 1 = 257. If the file cannot be opened or lacks the ID3 mark, no check is made and TagLib
      // decides below.
      const size_t tag_size = (size_t{header[6]} & 0x7F) << 21 | (size_t{header[7]} & 0x7F) << 14 |
                              (size_t{header[8]} & 0x7F) << 7 | (size_t{header[9]} & 0x7F);
      // Frames other than the picture are small; allow them a little room.
      if (tag_size > max_bytes + (256u << 10)) return std::nullopt;
    }
  }
  ReadOnlyMp3 opened(file);
  TagLib::MPEG::File& mp3 = opened.mp3;
  if (!mp3.isValid() || !mp3.hasID3v2Tag()) return std::nullopt;
  const TagLib::ID3v2::AttachedPictureFrame* chosen = nullptr;
  // The first non-empty picture is kept as a fallback; a front cover replaces it and ends the
  // search, so [back, front] returns the front and [back, other] returns the back.
  for (const auto* frame : mp3.ID3v2Tag()->frameListMap()["APIC"]) {
    const auto* pic = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame);
    if (!pic || pic->picture().isEmpty()) continue;
    if (!chosen || pic->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover) chosen = pic;
    if (pic->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover) break;
  }
  if (!chosen || chosen->picture().size() > max_bytes) return std::nullopt;
  Picture picture;
  picture.mime_type = chosen->mimeType().to8Bit(true);
  const auto& data = chosen->picture();
  picture.bytes.assign(data.data(), data.size());
  return picture;
}

}  // namespace server
