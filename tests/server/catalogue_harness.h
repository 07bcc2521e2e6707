#pragma once
// Helpers for the catalogue tests: MP3 files made with sox and lame, the real
// tunewell-catalogue process on 127.0.0.1, and requests the way the player
// sends them.
#include <httplib.h>
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace catalogue_test {

namespace fs = std::filesystem;

struct Mp3 {
  Mp3(std::string title_, std::string artist_, std::string album_ = "", double seconds_ = 1.0,
      int tone_ = 0, fs::path cover_ = {})
      : title(std::move(title_)),
        artist(std::move(artist_)),
        album(std::move(album_)),
        seconds(seconds_),
        tone(tone_),
        cover(std::move(cover_)) {}
  std::string title;  // with artist and album: ID3v2 tags (UTF-16); all empty: no tags
  std::string artist;
  std::string album;
  double seconds;
  int tone;        // semitones from A4, so files differ
  fs::path cover;  // a JPEG/PNG/GIF to embed, or empty
};

// Writes `file` (creating folders). Fails the current test when sox or lame fail.
void make_mp3(const fs::path& file, const Mp3& mp3);

// The catalogue process, started on port 0 and stopped (SIGTERM) by the destructor.
class Catalogue {
 public:
  // `work` holds the port file, the log and the process's stderr.
  Catalogue(const fs::path& music, const fs::path& work, std::vector<std::string> extra_args = {});
  ~Catalogue();
  Catalogue(const Catalogue&) = delete;
  Catalogue& operator=(const Catalogue&) = delete;

  bool running() const { return pid_ > 0; }
  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::unique_ptr<httplib::Client> client() const;
  // Ends the process with SIGTERM; its exit status (-1 when it had to be killed).
  int stop();
  // Everything the service has logged so far.
  std::string log() const;
  // XDG_STATE_HOME of a service started with `work`.
  static fs::path state_home(const fs::path& work);
  // Waits until the log holds `text`; false when `timeout_ms` passes first.
  bool wait_for_log(const std::string& text, int timeout_ms = 10000) const;

 private:
  fs::path log_file_;
  fs::path stderr_file_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// Runs tunewell-catalogue with `args` until it exits (at most 30 s); its exit
// status, with standard output and error in `output`.
int run_catalogue_to_end(const std::vector<std::string>& args, std::string& output);

// Every byte as "%XX", as the player encodes its search keyword.
std::string encode_every_byte(const std::string& text);
// The player's decoding of search and lyric replies: every "%XX" becomes its byte.
std::string decode_percent(const std::string& text);

// GET `target`; the body parsed as JSON (after the player's percent-decoding
// when `player_decoding`). Fails the current test on a transport error.
nlohmann::json get_json(httplib::Client& client, const std::string& target,
                        const httplib::Headers& headers = {}, bool player_decoding = false);

// A search as the player sends it; the reply's "data.list".
nlohmann::json search(httplib::Client& client, const std::string& key, int page = 1, int size = 50);
// The names of a reply list, in order.
std::vector<std::string> names_of(const nlohmann::json& list);

// The rid of the track called `name` in a search for it; 0 when not found.
std::uint32_t rid_of(httplib::Client& client, const std::string& name);

// Sends raw bytes on a new connection and reads until the server closes it or
// `timeout_ms` passes; what came back. `closed`, when given, tells whether the
// server closed the connection.
std::string raw_exchange(int port, const std::string& bytes, int timeout_ms = 3000,
                         bool* closed = nullptr);

// A bare TCP connection to the service from a chosen loopback address (any of
// 127.0.0.0/8), for clients that misbehave on purpose.
class RawClient {
 public:
  explicit RawClient(int port, const std::string& source = "127.0.0.1");
  ~RawClient();
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return connected_; }
  // False when the connection is gone.
  bool send(const std::string& bytes);
  // Reads until the server closes the connection (true) or `timeout_ms` passes.
  bool read_until_closed(std::string& out, int timeout_ms);
  // Reads until `out` holds `count` replies' status lines and bodies of the
  // lengths they announce, or the connection ends, or `timeout_ms` passes.
  bool read_replies(std::string& out, size_t count, int timeout_ms);

 private:
  int fd_ = -1;
  bool connected_ = false;
};

}  // namespace catalogue_test
