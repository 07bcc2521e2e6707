#include "desktop/now_playing.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>
#include <functional>

#include "media/media_player.h"
#include "player/player_controls.h"
#include "program/units.h"
#include "text/ascii.h"
#include "text/gbk.h"

namespace desktop {
namespace {

namespace u = shell::units;
using shell::Prop;

// Only spaces are stripped, not tabs; a text of spaces alone gives "". For example, "  Song "
// becomes "Song".
std::string trimmed(std::string s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string url_of(const std::string& source_gbk) {
  if (source_gbk.empty()) return {};
  // A web URL passes through unchanged; anything else is taken as a GBK path, resolved against the
  // current folder.
  if (text::is_web_url(source_gbk)) return source_gbk;
  // Asked on every poll of the desktop's controls; the track changes seldom.
  static std::string last_source, last_url;
  // The same source gives back the earlier URL without converting or touching the file system
  // again.
  if (source_gbk == last_source) return last_url;
  const QString path = QString::fromStdString(text::gbk_to_utf8(source_gbk));
  last_url = QUrl::fromLocalFile(QDir::cleanPath(QDir::current().absoluteFilePath(path)))
                 .toString(QUrl::FullyEncoded)
                 .toStdString();
  last_source = source_gbk;
  return last_url;
}

}  // namespace

// " - " is preferred and the first bare '-' is the fallback, so at most one singer comes out.
// "Song - Singer" gives Song and Singer; "A-B-C" gives A and B-C; "Song - " gives Song with no
// singer.
void split_entry(const std::string& entry, std::string& title, std::vector<std::string>& artists) {
  artists.clear();
  std::size_t at = entry.find(" - ");
  std::size_t width = 3;
  if (at == std::string::npos) {
    at = entry.find('-');
    width = 1;
  }
  if (at == std::string::npos) {
    title = trimmed(entry);
    return;
  }
  title = trimmed(entry.substr(0, at));
  const std::string artist = trimmed(entry.substr(at + width));
  if (!artist.empty()) artists.push_back(artist);
}

NowPlaying now_playing(shell::Runtime& ui, const core::Core& core) {
  NowPlaying now;
  media::MediaPlayer& media = ui.media_player(u::kMediaPlayer);
  now.source = media.file();
  now.url = url_of(now.source);
  split_entry(core.now().title, now.title, now.artists);
  now.album = core.now().album;
  now.lyric_line = text::gbk_to_utf8(ui.text(u::kLyricLabel, Prop::caption));
  // Milliseconds to microseconds, the unit of NowPlaying's length.
  now.length_us = player::track_length_ms(ui) * 1000;
  now.cover = ui.bytes(u::kSingerPicture, Prop::picture);
  return now;
}

std::string cover_file_url(const std::string& bytes) {
  if (bytes.empty()) return {};
  // Asked on every poll of the desktop's controls: the cover is written once.
  static std::string last_bytes, last_url;
  static QString last_path;
  // The file is also checked, so a cover deleted from the cache is written again.
  if (bytes == last_bytes && QFile::exists(last_path)) return last_url;
  const QString folder =
      QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/tunewell";
  if (!QDir().mkpath(folder)) return {};
  // Bytes starting with the PNG signature get .png; anything else is named .jpg.
  const bool png = bytes.rfind("\x89PNG", 0) == 0;
  const QString name =
      QStringLiteral("cover-%1.%2")
          .arg(static_cast<qulonglong>(std::hash<std::string>{}(bytes)), 16, 16, QLatin1Char('0'))
          .arg(png ? "png" : "jpg");
  const QString path = folder + "/" + name;
  if (!QFile::exists(path)) {
    // One cover at a time: the last track's goes.
    for (const QString& old : QDir(folder).entryList({"cover-*"}, QDir::Files))
      QFile::remove(folder + "/" + old);
    // Written under a .part name and renamed in place, so a reader never sees a half-written file;
    // any failure removes it and returns "".
    QFile file(path + ".part");
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size())) {
      file.remove();
      return {};
    }
    file.close();
    if (!file.rename(path)) {
      file.remove();
      return {};
    }
  }
  last_bytes = bytes;
  last_path = path;
  last_url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toStdString();
  return last_url;
}

}  // namespace desktop
