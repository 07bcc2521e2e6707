#include "catalogue/download.h"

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

std::string display_name(const TrackToSave& track) {
  return track.song + " - " + track.singer;
}

// The progress in the now-playing label, repainted at once because no event
// runs meanwhile; only when the text changes, and at most ten times a second:
// on a fast link a repaint per percent costs a third of the download's time.
class ProgressLabel {
 public:
  ProgressLabel(shell::Runtime& ui, const TrackToSave& track)
      : ui_(ui), name_(display_name(track)) {}

  void operator()(long long received, long long total) {
    const auto now = std::chrono::steady_clock::now();
    const bool done = total > 0 && received >= total;
    if (!shown_.empty() && !done && now - painted_at_ < kRepaintEvery) return;
    const std::string text = download_progress_text(name_, received, total);
    if (text == shown_) return;
    shown_ = text;
    painted_at_ = now;
    ui_.set_text(units::kNowPlayingLabel, Prop::caption, text);
    ui_.repaint_now(units::kNowPlayingLabel);
  }

 private:
  static constexpr std::chrono::milliseconds kRepaintEvery{100};
  shell::Runtime& ui_;
  std::string name_;
  std::string shown_;
  std::chrono::steady_clock::time_point painted_at_{};
};

}  // namespace

std::string download_progress_text(std::string_view track, long long received, long long total) {
  std::string text = std::string(shell::texts::kDownloading) + std::string(track);
  if (total > 0)
    text += " " + std::to_string(std::min(received, total) * 100 / total) + "%";
  else if (received >= 1024 * 1024)
    text += " " + std::to_string(received / (1024 * 1024)) + " MB";
  return text;
}

std::string save_track_file(shell::Runtime& ui, shell::ProgramState& state,
                            const TrackToSave& track) {
  const std::string link = resolve_play_link(ui, state, track.rid);
  std::string folder = shell::read_music_folder();
  if (folder.empty()) {
    folder = ui.dialogs().choose_folder(shell::texts::kFolderPrompt);
    if (folder.empty()) folder = platform::fallback_download_folder() + "/";
    shell::write_music_folder(folder);
  }
  const std::string file =
      path_in_folder(folder, track_file_name(track.song, track.singer, ".mp3"));
  if (file.empty() || link.empty()) return {};
  const std::string before = ui.text(units::kNowPlayingLabel, Prop::caption);
  ProgressLabel progress(ui, track);
  std::string written = net::download_to_file(link, file, std::ref(progress));
  if (written.empty()) return {};
  ui.set_text(units::kNowPlayingLabel, Prop::caption, before);
  return written;
}

void add_downloaded_to_local_list(shell::Runtime& ui, shell::ProgramState& state,
                                  std::string_view file) {
  state.music_folder = shell::read_music_folder();
  // The same track downloaded again replaced its file: one entry per file.
  if (has_local_track(state, file)) return;
  add_local_track(ui, state, std::string(file),
                  local_track_display(file.substr(file.rfind('/') + 1)));
}

bool save_lyric_file(std::string_view folder, const TrackToSave& track) {
  const std::string file =
      path_in_folder(folder, track_file_name(track.song, track.singer, ".lrc"));
  if (file.empty()) return false;
  const std::string bytes = text::gbk_to_utf8(fetch_lyric(track.rid));
  // A failed lyric request looks like a track without lyric: keep what is there.
  std::error_code ec;
  if (bytes.empty() && std::filesystem::exists(text::gbk_to_utf8(file), ec)) return false;
  return platform::write_whole_file(file, bytes);
}

void download_track(shell::Runtime& ui, shell::ProgramState& state) {
  const auto list = current_tab_list(ui);
  if (!list) return;
  const int row = selected_row(ui, *list);
  if (row < 0) return;
  const TrackToSave track{ui.cell(*list, row, kColumnRid), ui.cell(*list, row, kColumnSong),
                          ui.cell(*list, row, kColumnSinger)};
  const std::string file = save_track_file(ui, state, track);
  if (file.empty()) {
    ui.set_text(units::kNowPlayingLabel, Prop::caption,
                std::string(shell::texts::kDownloadFailed) + display_name(track));
    return;
  }
  add_downloaded_to_local_list(ui, state, file);
  save_lyric_file(file.substr(0, file.rfind('/')), track);
}

}  // namespace catalogue
