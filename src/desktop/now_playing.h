#pragma once
// What plays, as the desktop shows it: title and singer from the now-playing
// line, the lyric line, where the sound comes from, and the cover picture as a
// file in the user's cache folder. Texts are UTF-8.
#include <string>
#include <vector>

#include "shell/runtime.h"

namespace desktop {

struct NowPlaying {
  std::string title;
  std::vector<std::string> artists;
  std::string lyric_line;
  std::string url;     // file:// or http(s)
  std::string source;  // the medium as the player holds it, to tell tracks apart
  long long length_us = 0;
  std::string cover;  // the cover picture's bytes
};

NowPlaying now_playing(shell::Runtime& ui);

// The now-playing line without its state prefix, e.g. "Song - Singer".
std::string now_playing_entry(shell::Runtime& ui);

// "Song - Singer" (the queue), "Song-Singer" (a straight listen) or a file name
// as title and singers; a text without a dash is all title.
void split_entry(const std::string& entry, std::string& title, std::vector<std::string>& artists);

// Writes `bytes` as the one cover file in $XDG_CACHE_HOME/tunewell and gives
// its file:// URL; "" for no picture or when it cannot be written.
std::string cover_file_url(const std::string& bytes);

}  // namespace desktop
