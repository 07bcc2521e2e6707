#pragma once
// Where the program lives and which outside services it talks to. Values come
// from the environment (see the README); texts are GBK.
#include <string>

namespace platform {

// The program's folder, which holds 列表.ini: TUNEWELL_HOME when set, otherwise
// the folder holding the executable, or $XDG_CONFIG_HOME/tunewell (created)
// when that folder is not writable. No trailing "/".
std::string program_folder();

// Scheme and host (and port) of each outside service, without a trailing "/".
std::string catalogue_base();    // TUNEWELL_CATALOGUE_BASE, default http://127.0.0.1:8760
std::string kuwo_web_base();     // TUNEWELL_KUWO_WEB_BASE, default http://www.kuwo.cn
std::string kuwo_mobile_base();  // TUNEWELL_KUWO_MOBILE_BASE, default http://m.kuwo.cn

// Extra trusted certificates (PEM file) for https, or "" for the system store only.
std::string ca_file();
// A GStreamer sink description to play into, or "" for the desktop's sound server.
std::string audio_sink();

}  // namespace platform
