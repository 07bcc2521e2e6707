#pragma once
// Saving a listed track as "song - singer.mp3" with its ".lrc" into the music
// folder, and adding it to the local list.
#include <functional>
#include <string>
#include <string_view>

#include "program/program_state.h"
#include "shell/runtime.h"

namespace catalogue {

// The track to download: a tab list row's id, song and singer (GBK).
struct TrackToSave {
  std::string rid;
  std::string song;
  std::string singer;
};

class DownloadQueue;

// "下载歌曲": queues the selected row of the current tab list for `queue`,
// which downloads in the background (download_queue.h). The music folder is
// found first (asking once with the folder chooser, the program's folder when
// cancelled, remembered either way). On success the track joins the local
// list and its lyric is saved beside it; on failure any earlier file stays as
// it was, nothing is added, and the now-playing label says "下载失败：" +
// song " - " singer and the reason. Progress shows in that label.
void download_track(shell::Runtime& ui, shell::ProgramState& state, DownloadQueue& queue);

// "正在下载：" + `track` (GBK), then the percentage when the length is known,
// else the whole megabytes so far once there is one.
std::string download_progress_text(std::string_view track, long long received, long long total);

// The remembered music folder, to `done`; asks for one (and remembers it)
// when none is, and `done` has the answer once given.
void choose_music_folder(shell::Runtime& ui, std::function<void(std::string)> done);

// Re-reads the remembered folder into `state.music_folder`, and appends the
// saved `file` to `state.local_song_paths` and the local list box unless the
// list already holds it.
void add_downloaded_to_local_list(shell::Runtime& ui, shell::ProgramState& state,
                                  std::string_view file);

// Writes the track's lyric text as UTF-8 (no byte-order mark, no trailing line
// break) to "song - singer.lrc" in `folder`. An empty lyric never replaces an
// existing lyric file. True when written.
bool save_lyric_file(std::string_view folder, const TrackToSave& track);
// The writing half of save_lyric_file: `lyric` (GBK) into `file`.
bool write_lyric_file(const std::string& file, const std::string& lyric);

// Removes the hidden temporary files (".name.part-XXXXXX") that a download cut
// short by a crash left in `folder`.
void remove_stale_partial_files(std::string_view folder);

}  // namespace catalogue
