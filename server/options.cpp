/*
 * Turns the command line into Options. Each valued option maps to a setter that stores its value
 * and reports whether the value is acceptable; "--name value" and "--name=value" are both
 * accepted, and --help and --version are flags. Checks that need the whole command line, such as
 * the required --music and the --cert and --key pair, run after the loop and are skipped when help
 * or version was asked for. The rest builds the usage text and the default state file locations.
 * Those locations come from XDG environment variables, and the file is named after the music
 * folder plus a number derived from its path.
 */
#include "server/options.h"

#include "server/address_filter.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <functional>
#include <map>

namespace server {
namespace {

bool parse_int(const std::string& text, int min, int max, int& out) {
  int v = 0;
  // from_chars refuses leading spaces and a "+"; the end check refuses trailing text such as
  // "80x". `out` is written only on success.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < min || v > max) return false;
  out = v;
  return true;
}

// "ADDR:PORT", "[V6ADDR]:PORT", ":PORT" (all interfaces) or "PORT".
bool parse_listen(const std::string& text, Options& out) {
  // Starts from the current host, so a bare "PORT" changes only the port.
  std::string host = out.host;
  std::string port = text;
  if (!text.empty() && text[0] == '[') {
    // A bracketed address must be followed directly by "]:": "[::1]:8080" gives host "::1" and
    // port "8080".
    const auto close = text.find("]:");
    if (close == std::string::npos) return false;
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else if (const auto colon = text.rfind(':'); colon != std::string::npos) {
    // ":8080" means all IPv4 interfaces.
    host = colon == 0 ? "0.0.0.0" : text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  // `out` changes only when both parts are valid; "[]:80" is refused for its empty host, and port
  // 0 is allowed.
  if (host.empty() || !parse_int(port, 0, 65535, out.port)) return false;
  out.host = host;
  return true;
}

}  // namespace

bool parse_options(int argc, const char* const* argv, Options& out, std::string& error) {
  using Setter = std::function<bool(const std::string&)>;
  // Each setter stores the value before judging it, so a rejected value may already be in `out`,
  // but parse_options then returns false.
  const std::map<std::string, Setter> valued = {
      {"--music", [&](const std::string& v) { return !(out.music = v).empty(); }},
      {"--listen", [&](const std::string& v) { return parse_listen(v, out); }},
      {"--cert", [&](const std::string& v) { return !(out.cert = v).empty(); }},
      {"--key", [&](const std::string& v) { return !(out.key = v).empty(); }},
      {"--base-url",
       [&](const std::string& v) {
         out.base_url = v;
         while (!out.base_url.empty() && out.base_url.back() == '/') out.base_url.pop_back();
         // rfind with position 0 is a prefix test.
         return out.base_url.rfind("http://", 0) == 0 || out.base_url.rfind("https://", 0) == 0;
       }},
      {"--state", [&](const std::string& v) { return !(out.state = v).empty(); }},
      {"--log", [&](const std::string& v) { return !(out.log_file = v).empty(); }},
      {"--port-file", [&](const std::string& v) { return !(out.port_file = v).empty(); }},
      {"--rescan",
       [&](const std::string& v) { return parse_int(v, 0, 86400, out.rescan_seconds); }},
      {"--allow",
       [&](const std::string& v) {
         // Repeated --allow values are joined with commas; each one is checked by a filter that is
         // then thrown away.
         out.allow += (out.allow.empty() ? "" : ",") + v;
         return AddressFilter().add(v);
       }},
      {"--secret",
       [&](const std::string& v) {
         out.secret = v;
         // It becomes a path segment and part of every link: URL-safe characters only.
         return !v.empty() && v.size() <= 200 &&
                std::all_of(v.begin(), v.end(),
                            [](char c) {
                              return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                     (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' ||
                                     c == '~';
                            }) &&
                v != "." && v != "..";
       }},
      {"--header-timeout",
       [&](const std::string& v) { return parse_int(v, 1, 3600, out.header_seconds); }},
      {"--per-address",
       [&](const std::string& v) { return parse_int(v, 1, 10000, out.per_address); }},
  };
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      out.help = true;
      continue;
    }
    if (arg == "--version") {
      out.version = true;
      continue;
    }
    std::string value;
    bool has_value = false;
    // Only arguments starting with "--" are split, at the first "=", so the value itself may
    // contain "=".
    if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
      has_value = true;
    }
    // Any positional argument lands here as an unknown option.
    const auto it = valued.find(arg);
    if (it == valued.end()) {
      error = "unknown option " + arg;
      return false;
    }
    if (!has_value) {
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      // The next argument is taken even if it starts with "--": "--music --log" sets the music
      // folder to "--log".
      value = argv[++i];
    }
    // A repeated option overwrites the earlier value, except --allow, which accumulates.
    if (!it->second(value)) {
      error = "bad value for " + arg + ": " + value;
      return false;
    }
  }
  // --help or --version succeeds even without --music.
  if (out.help || out.version) return true;
  if (out.music.empty()) {
    error = "--music DIR is required";
    return false;
  }
  // Exactly one of the two given is an error.
  if (out.cert.empty() != out.key.empty()) {
    error = "--cert and --key go together";
    return false;
  }
  return true;
}

std::string usage_text() {
  return "usage: tunewell-catalogue --music DIR [options]\n"
         "Serves the MP3 files below DIR to the Tunewell player: search, play links,\n"
         "two charts, lyrics from .lrc files, the files themselves and cover pictures.\n"
         "\n"
         "  --music DIR         the music folder (required)\n"
         "  --listen ADDR:PORT  where to listen (default 127.0.0.1:8760; port 0: any free port)\n"
         "  --cert FILE         PEM certificate; with --key, serve https\n"
         "  --key FILE          PEM private key\n"
         "  --base-url URL      scheme, host and port to put in links (default: from the\n"
         "                      request's Host header)\n"
         "  --state FILE        where track ids and play counts are kept (default: a file\n"
         "                      named after DIR in $XDG_STATE_HOME/tunewell-catalogue)\n"
         "  --log FILE          append the request log to FILE (default: standard error)\n"
         "  --port-file FILE    write the port to FILE once listening\n"
         "  --rescan SECONDS    full rescan period (default 30; 0: only on folder changes)\n"
         "  --allow RANGES      client addresses served, comma-separated ranges such as\n"
         "                      192.168.1.0/24 or fd00::/8; may be repeated (default:\n"
         "                      loopback when listening on loopback, else loopback and\n"
         "                      the private ranges 10/8, 172.16/12, 192.168/16,\n"
         "                      169.254/16, fc00::/7, fe80::/10)\n"
         "  --secret WORD       serve every route below /WORD and put it in every link;\n"
         "                      point the player at http://host:port/WORD\n"
         "  --per-address N     open connections allowed from one address (default 64)\n"
         "  --header-timeout SECONDS\n"
         "                      time a client has for each request's headers, counted\n"
         "                      from connecting or from the end of the previous reply;\n"
         "                      also the time an idle connection is kept (default 10)\n"
         "  --help, --version\n";
}

namespace {

std::filesystem::path xdg_folder(const char* variable, const char* fallback_below_home) {
  // The variable counts only when it is non-empty and absolute; otherwise a folder under HOME is
  // used, and with neither the system temporary folder.
  if (const char* xdg = std::getenv(variable); xdg && *xdg && xdg[0] == '/') return xdg;
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / fallback_below_home;
  }
  return std::filesystem::temp_directory_path();
}

// The music folder's name with a number derived from its whole path, so two
// folders of one name keep apart.
std::string state_name_of(const std::filesystem::path& music) {
  std::error_code ec;
  // Resolves links and dot parts where the path exists, so different spellings of one folder share
  // a state file.
  const auto absolute = std::filesystem::weakly_canonical(music, ec);
  const auto tag = std::to_string(std::hash<std::string>{}(absolute.string()) % 1000000007u);
  // For example "/srv/Music" gives "Music-" followed by the number, then ".json".
  return absolute.filename().string() + "-" + tag + ".json";
}

}  // namespace

std::filesystem::path default_state_file(const std::filesystem::path& music) {
  return xdg_folder("XDG_STATE_HOME", ".local/state") / "tunewell-catalogue" / state_name_of(music);
}

std::vector<std::filesystem::path> earlier_state_files(const std::filesystem::path& music) {
  // A hidden file inside the music folder and the same file name under the cache folder; Library
  // reads these only when its state file does not exist yet.
  return {music / ".tunewell-catalogue.json",
          xdg_folder("XDG_CACHE_HOME", ".cache") / "tunewell-catalogue" / state_name_of(music)};
}

}  // namespace server
