/*
 * Turns the selected row of the current tab list into a queued download: download_track reads the
 * row's rid, song and singer, choose_music_folder supplies a folder, and the ".mp3" path built in
 * it goes to the DownloadQueue. The queue's thread then uses download_progress_text,
 * write_lyric_file and add_downloaded_to_local_list. Before its first job, that thread calls
 * remove_stale_partial_files.
 */
#include "catalogue/download.h"

#include "catalogue/completion.h"
#include "catalogue/download_queue.h"
#include "catalogue/status_text.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "catalogue/local_tracks.h"
#include "catalogue/lyric.h"
#include "catalogue/online_play.h"
#include "catalogue/tab_lists.h"
#include "catalogue/track_files.h"
#include "net/file_download.h"
#include "net/text_encoding.h"
#include "platform/dialogs.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "program/settings.h"
#include "program/texts.h"
#include "program/units.h"
#include "text/gbk.h"

namespace catalogue {

namespace {

using shell::Prop;
namespace units = shell::units;

}  // namespace

// Unknown total (-1) with 5,242,880 bytes gives " 5 MB"; under 1 MB there is no suffix. With total
// 200 and received 250, min caps the figure at 100%.
std::string download_progress_text(std::string_view track, long long received, long long total) {
  std::string text = std::string(shell::texts::kDownloading) + std::string(track);
  if (total > 0)
    text += " " + std::to_string(std::min(received, total) * 100 / total) + "%";
  else if (received >= 1024 * 1024)
    text += " " + std::to_string(received / (1024 * 1024)) + " MB";
  return text;
}

void choose_music_folder(shell::Runtime& ui, std::function<void(std::string)> done) {
  std::string folder = shell::read_music_folder();
  if (!folder.empty()) {
    done(std::move(folder));
    return;
  }
  ui.dialogs().choose_folder(shell::texts::kFolderPrompt,
                             while_alive(ui, [done = std::move(done)](std::string chosen) {
                               // A cancelled chooser gives "", which becomes the fallback folder.
                               // That folder is remembered too, so later downloads do not ask
                               // again.
                               if (chosen.empty())
                                 chosen = platform::fallback_download_folder() + "/";
                               shell::write_music_folder(chosen);
                               done(std::move(chosen));
                             }));
}

void add_downloaded_to_local_list(shell::Runtime& ui, shell::ProgramState& state,
                                  std::string_view file) {
  // Picks up a folder that choose_music_folder may have written since the state was last read.
  state.music_folder = shell::read_music_folder();
  // The same track downloaded again replaced its file: one entry per file.
  if (has_local_track(state, file)) return;
  // With no '/', rfind gives npos, and npos + 1 wraps to 0, so the whole text is the name.
  add_local_track(ui, state, std::string(file),
                  local_track_display(file.substr(file.rfind('/') + 1)));
}

bool save_lyric_file(std::string_view folder, const TrackToSave& track) {
  const std::string file =
      path_in_folder(folder, track_file_name(track.song, track.singer, ".lrc"));
  // With no usable path, the lyric is not even fetched.
  if (file.empty()) return false;
  return write_lyric_file(file, fetch_lyric(track.rid));
}

bool write_lyric_file(const std::string& file, const std::string& lyric) {
  const std::string bytes = text::gbk_to_utf8(lyric);
  // A track without a lyric gets no empty lyric file; and as a failed lyric
  // request looks the same, a lyric file already there stays.
  if (bytes.empty()) return false;
  return platform::write_whole_file(file, bytes);
}

void remove_stale_partial_files(std::string_view folder) {
  if (folder.empty()) return;
  std::string pattern(folder);
  if (pattern.back() != '/') pattern += '/';
  const std::string dir = pattern;
  pattern += ".*.part-??????";
  for (const std::string& name : platform::find_files(pattern)) {
    std::error_code ignored;
    std::filesystem::remove(platform::disk_path(dir + name), ignored);
  }
}

void download_track(shell::Runtime& ui, shell::ProgramState& state, DownloadQueue& queue) {
  const auto list = current_tab_list(ui);
  if (!list) return;
  const int row = selected_row(ui, *list);
  if (row < 0) return;
  const TrackToSave track{ui.cell(*list, row, kColumnRid), ui.cell(*list, row, kColumnSong),
                          ui.cell(*list, row, kColumnSinger)};
  // The queue outlives every dialog the runtime shows: it goes with the bindings.
  choose_music_folder(ui, [&ui, &state, &queue, track](const std::string& folder) {
    const std::string file =
        path_in_folder(folder, track_file_name(track.song, track.singer, ".mp3"));
    // No usable file name: the failure shows at once and nothing is queued.
    if (file.empty()) {
      show_status(ui, state,
                  std::string(shell::texts::kDownloadFailed) + track.song + " - " + track.singer);
      return;
    }
    queue.add(track, file);
  });
}

}  // namespace catalogue
