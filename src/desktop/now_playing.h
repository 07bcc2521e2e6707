#pragma once
// What plays, as the desktop shows it: title and singer as the core names the
// track, the lyric line, where the sound comes from, and the cover picture as a
// file in the user's cache folder. Texts are UTF-8.
#include <string>
#include <vector>

#include "core/core.h"
#include "shell/runtime.h"

namespace desktop {

struct NowPlaying {
  std::string title;
  std::vector<std::string> artists;
  std::string album;
  std::string lyric_line;
  std::string url;     // file:// or http(s)
  std::string source;  // the medium as the player holds it, to tell tracks apart
  long long length_us = 0;
  std::string cover;  // the cover picture's bytes
};

NowPlaying now_playing(shell::Runtime& ui, const core::Core& core);

// "Song - Singer" (the queue), "Song-Singer" (a straight listen) or a file name
// as title and singers; a text without a dash is all title.
void split_entry(const std::string& entry, std::string& title, std::vector<std::string>& artists);

// Writes `bytes` as the one cover file in $XDG_CACHE_HOME/tunewell and gives
// its file:// URL; "" for no picture or when it cannot be written.
std::string cover_file_url(const std::string& bytes);

}  // namespace desktop
