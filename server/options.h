#pragma once
// The command line of tunewell-catalogue.
#include <filesystem>
#include <string>
#include <vector>

namespace server {

struct Options {
  std::filesystem::path music;      // --music DIR (required)
  std::string host = "127.0.0.1";   // --listen ADDR:PORT
  int port = 8760;                  // 0: any free port (see port_file)
  std::string cert;                 // --cert FILE (PEM), with --key: serve https
  std::string key;                  // --key FILE (PEM)
  std::string base_url;             // --base-url URL: scheme, host and port used in links
  std::filesystem::path state;      // --state FILE: ids and play counts
  std::string log_file;             // --log FILE: request log (default standard error)
  std::filesystem::path port_file;  // --port-file FILE: the bound port, written once listening
  int rescan_seconds = 30;          // --rescan SECONDS: full rescan period, 0 = never
  std::string allow;                // --allow RANGES: client address ranges (comma-separated)
  std::string secret;               // --secret WORD: path prefix of every route and link
  int per_address = 64;             // --per-address N: open connections from one address
  int header_seconds = 10;          // --header-timeout SECONDS: time to send a request's headers
  bool help = false;
  bool version = false;
};

// Reads the command line ("--name value" or "--name=value"). False, with
// `error` set, on an unknown option, a missing value or a value out of range.
bool parse_options(int argc, const char* const* argv, Options& out, std::string& error);

std::string usage_text();

// Where the state lives without --state: under $XDG_STATE_HOME (or
// ~/.local/state) in "tunewell-catalogue", named after the music folder.
std::filesystem::path default_state_file(const std::filesystem::path& music);

// Where earlier versions kept it without --state (in the music folder, or
// under the cache folder when the music folder was read-only); the first of
// them that exists is read once when the default file does not exist yet.
std::vector<std::filesystem::path> earlier_state_files(const std::filesystem::path& music);

}  // namespace server
