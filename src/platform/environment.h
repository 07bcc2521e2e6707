#pragma once
// Where the program lives and which outside services it talks to. Values come
// from the environment (see the README); texts are GBK.
#include <string>

namespace platform {

// The program's folder, which holds 列表.ini: TUNEWELL_HOME when set; the
// folder of the executable when a "tunewell.portable" file lies beside it (a
// portable copy, and every build tree, whose build writes one); otherwise
// $XDG_CONFIG_HOME/tunewell (~/.config/tunewell). No trailing "/".
std::string program_folder();
// The same folder, found without touching the disk.
std::string program_folder_path();
// The file whose presence beside the executable makes a copy portable.
inline constexpr const char* kPortableMarker = "tunewell.portable";

// The user's music folder: XDG_MUSIC_DIR from $XDG_CONFIG_HOME/user-dirs.dirs,
// else $HOME/Music. It may not exist. No trailing "/".
std::string user_music_folder();
// Where downloads go when no music folder is remembered and none is chosen:
// "Tunewell" in the user's music folder, created. No trailing "/".
std::string fallback_download_folder();

// Scheme and host (and port) of each outside service, without a trailing "/".
// A service's address: its environment variable when set, else its key in
// the program's settings file (set in the preferences) when not empty, else
// the default. No trailing "/".
struct ServiceBase {
  const char* variable;
  const char* key;
  const char* fallback;
};
inline constexpr ServiceBase kCatalogueBase{"TUNEWELL_CATALOGUE_BASE", "catalogue.base",
                                            "http://127.0.0.1:8760"};
inline constexpr ServiceBase kKuwoWebBase{"TUNEWELL_KUWO_WEB_BASE", "charts.base",
                                          "http://www.kuwo.cn"};
inline constexpr ServiceBase kKuwoMobileBase{"TUNEWELL_KUWO_MOBILE_BASE", "lyrics.base",
                                             "http://m.kuwo.cn"};
std::string catalogue_base();    // the catalogue's search and play links
std::string kuwo_web_base();     // the two charts
std::string kuwo_mobile_base();  // the lyrics

// Extra trusted certificates (PEM file) for https, or "" for the system store only.
std::string ca_file();
// A GStreamer sink description to play into, or "" for the desktop's sound server.
std::string audio_sink();

}  // namespace platform
