#include "platform/mci.h"

#include <gio/gio.h>
#include <gst/gst.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/environment.h"
#include "text/ascii.h"
#include "text/disk_names.h"
#include "text/gbk.h"
#include "text/percent.h"

namespace platform {
namespace {

// playbin's "flags": audio only. Video and subtitles would open windows of
// their own, which a music player must not do.
constexpr guint kPlayAudioOnly = 0x2;

constexpr const char* kDeviceTypes[] = {"avivideo",  "waveaudio", "cdaudio",
                                        "MPEGvideo", "Sequencer", "MPEGvideo2"};

// How often a wait for the pipeline looks at its cancel flag.
constexpr long long kCancelSliceMs = 50;

constexpr const char* kSystemCaBundle = "/etc/ssl/certs/ca-certificates.crt";

bool gst_started() {
  static const bool ok = [] {
    GError* error = nullptr;
    const bool started = gst_init_check(nullptr, nullptr, &error);
    if (error) g_error_free(error);
    return started;
  }();
  return ok;
}

using text::ascii_lowercase;

bool same_word(std::string_view a, std::string_view b) {
  return text::equal_ignoring_case(a, b);
}

std::vector<std::string_view> words_of(std::string_view command) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < command.size()) {
    while (i < command.size() && std::isspace(static_cast<unsigned char>(command[i]))) ++i;
    std::size_t start = i;
    while (i < command.size() && !std::isspace(static_cast<unsigned char>(command[i]))) ++i;
    if (i > start) words.push_back(command.substr(start, i - start));
  }
  return words;
}

bool parse_number(std::string_view text, long long& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool known_device_type(std::string_view type) {
  return std::any_of(std::begin(kDeviceTypes), std::end(kDeviceTypes),
                     [&](const char* t) { return same_word(type, t); });
}

// The scheme of "scheme://rest", lower case, or "" when the text is no URL.
std::string scheme_of(std::string_view text) {
  std::size_t end = text.find("://");
  if (end == std::string_view::npos || end == 0) return "";
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return "";
  for (std::size_t i = 1; i < end; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return "";
  }
  return ascii_lowercase(text.substr(0, end));
}

// Links from outside services may carry spaces or raw UTF-8; the URI parsers
// below playbin reject those, so escape them and leave everything else alone.
std::string escape_url(std::string_view url) {
  return text::percent_escape(url, [](unsigned char c) {
    return text::is_visible_ascii(c) &&
           std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) == std::string_view::npos;
  });
}

// The URI playbin reads for the program's element (a GBK path or a URL), or
// "" when the element names nothing this adapter plays.
std::string uri_of(std::string_view element) {
  // A path's bytes as the disk holds them, for names that are no UTF-8.
  const std::string utf8 = text::disk_name(element);
  if (utf8.empty() || utf8.find('\0') != std::string::npos) return "";
  const std::string scheme = scheme_of(utf8);
  if (scheme == "http" || scheme == "https" || scheme == "file") return escape_url(utf8);
  if (!scheme.empty()) return "";
  GError* error = nullptr;
  gchar* uri = gst_filename_to_uri(utf8.c_str(), &error);
  if (error) g_error_free(error);
  if (!uri) return "";
  std::string out = uri;
  g_free(uri);
  return out;
}

std::string file_content(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool has_property(GstElement* element, const char* name) {
  return g_object_class_find_property(G_OBJECT_GET_CLASS(element), name) != nullptr;
}

// A certificate store of the system's anchors plus the extra file. A file
// database needs a path and reads it again for each connection, so the joined
// text lives in an anonymous memory file that closes with the store.
GTlsDatabase* store_with_extra(const std::string& extra_file) {
  const std::string pem = file_content(kSystemCaBundle) + "\n" + file_content(extra_file.c_str());
  const int fd = memfd_create("tunewell-ca", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  GTlsDatabase* store = nullptr;
  if (write(fd, pem.data(), pem.size()) == static_cast<ssize_t>(pem.size())) {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    GError* error = nullptr;
    store = g_tls_file_database_new(path.c_str(), &error);
    if (error) g_error_free(error);
  }
  if (!store) {
    close(fd);
    return nullptr;
  }
  g_object_set_data_full(G_OBJECT(store), "tunewell-fd", GINT_TO_POINTER(fd),
                         [](gpointer data) { close(GPOINTER_TO_INT(data)); });
  return store;
}

struct SourceSettings {
  guint timeout_s;
};

// Runs for each source playbin makes, before it starts reading.
void on_source_setup(GstElement*, GstElement* source, gpointer data) {
  const auto* settings = static_cast<const SourceSettings*>(data);
  // The http source takes http_proxy (and GIO's resolver the other proxy
  // variables) from the environment, even for 127.0.0.1: always connect
  // directly.
  if (has_property(source, "proxy")) g_object_set(source, "proxy", "direct://", nullptr);
  if (has_property(source, "timeout"))
    g_object_set(source, "timeout", settings->timeout_s, nullptr);
  const std::string extra = ca_file();
  if (extra.empty() || !has_property(source, "tls-database")) return;
  if (GTlsDatabase* store = store_with_extra(extra)) {
    g_object_set(source, "tls-database", store, nullptr);
    g_object_unref(store);
  } else if (has_property(source, "ssl-ca-file")) {
    g_object_set(source, "ssl-ca-file", extra.c_str(), nullptr);
  }
}

long long to_ms(gint64 ns) {
  return ns / GST_MSECOND;
}

}  // namespace

struct Mci::Medium {
  std::string alias;
  GstElement* pipeline = nullptr;
  GstBus* bus = nullptr;
  SourceSettings settings{};
  enum class Mode { stopped, paused, playing } mode = Mode::stopped;
  bool ended = false;  // end of stream, or a stream error
  bool failed = false;
  long long last_position_ms = 0;
  long long last_length_ms = 0;
  long long reported_length_ms = -1;  // what "status length" last answered
  long long end_length_ms = -1;       // frozen at the end of the stream
  unsigned long window = 0;

  ~Medium() {
    if (pipeline) {
      gst_bus_set_flushing(bus, TRUE);
      gst_element_set_state(pipeline, GST_STATE_NULL);
      gst_object_unref(bus);
      gst_object_unref(pipeline);
    }
  }

  void mark_ended() {
    if (ended) return;
    ended = true;
    mode = Mode::stopped;
    end_length_ms = reported_length_ms >= 0 ? reported_length_ms : current_length_ms();
  }

  // Reads what the pipeline has posted since the last call. True when an
  // error was among it.
  bool pump() {
    bool error = false;
    while (GstMessage* msg = gst_bus_pop_filtered(
               bus, static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS))) {
      if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR) {
        error = true;
        failed = true;
      }
      mark_ended();
      gst_message_unref(msg);
    }
    return error;
  }

  long long current_length_ms() {
    gint64 ns = 0;
    if (gst_element_query_duration(pipeline, GST_FORMAT_TIME, &ns) && ns >= 0)
      last_length_ms = to_ms(ns);
    return last_length_ms;
  }

  long long length_ms() { return ended ? end_length_ms : current_length_ms(); }

  long long position_ms() {
    if (ended) return end_length_ms;
    gint64 ns = 0;
    if (gst_element_query_position(pipeline, GST_FORMAT_TIME, &ns) && ns >= 0)
      last_position_ms = to_ms(ns);
    return last_position_ms;
  }

  // Waits for a pending state change (preroll after open or seek) to finish;
  // false at the time-out or as soon as `cancel` is set.
  bool settle(int timeout_ms, const std::atomic<bool>* cancel) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      if (cancel && *cancel) return false;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now())
                      .count();
      if (left <= 0) return false;
      // In slices, so that a cancel is seen soon.
      GstMessage* msg = gst_bus_timed_pop_filtered(
          bus, static_cast<GstClockTime>(std::min<long long>(left, kCancelSliceMs)) * GST_MSECOND,
          static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS |
                                      GST_MESSAGE_ASYNC_DONE));
      if (!msg) continue;
      const GstMessageType type = GST_MESSAGE_TYPE(msg);
      const bool from_pipeline = GST_MESSAGE_SRC(msg) == GST_OBJECT(pipeline);
      gst_message_unref(msg);
      if (type == GST_MESSAGE_ERROR) {
        failed = true;
        mark_ended();
        return false;
      }
      if (type == GST_MESSAGE_EOS) {
        mark_ended();
        return true;
      }
      if (from_pipeline) return true;
    }
  }

  bool set_state(GstState state) {
    return gst_element_set_state(pipeline, state) != GST_STATE_CHANGE_FAILURE;
  }

  bool play(long long from_ms, bool has_from, int timeout_ms, const std::atomic<bool>* cancel) {
    if (pump() || failed) return false;
    if (has_from) {
      const long long length = length_ms();
      if (from_ms < 0 || (length > 0 && from_ms > length)) return false;
      const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
      if (!gst_element_seek_simple(pipeline, GST_FORMAT_TIME, flags, from_ms * GST_MSECOND))
        return false;
      ended = false;
      end_length_ms = -1;
      last_position_ms = from_ms;
      if (!settle(timeout_ms, cancel) && failed) return false;
    }
    if (ended) return true;  // at the end already: nothing left to play
    if (!set_state(GST_STATE_PLAYING)) return false;
    mode = Mode::playing;
    return !pump();
  }

  bool pause() {
    if (pump() || failed) return false;
    if (!set_state(GST_STATE_PAUSED)) return false;
    if (!ended) mode = Mode::paused;
    return !pump();
  }
};

Mci::Mci() = default;

void Mci::prepare() {
  static std::once_flag once;
  std::call_once(once, [] {
    static std::thread warm([] {
      if (!gst_started()) return;
      for (const char* name :
           {"playbin", "uridecodebin", "urisourcebin", "decodebin", "typefind", "queue2",
            "playsink", "filesrc", "souphttpsrc", "id3demux", "mpegaudioparse", "mpg123audiodec",
            "audioconvert", "audioresample", "volume", "pulsesink", "autoaudiosink"}) {
        GstElementFactory* factory = gst_element_factory_find(name);
        if (!factory) continue;
        if (GstPluginFeature* loaded = gst_plugin_feature_load(GST_PLUGIN_FEATURE(factory))) {
          // One element of each kind, dropped at once, so that their classes
          // are set up too; none of them opens anything before it plays.
          if (GstElement* element =
                  gst_element_factory_create(GST_ELEMENT_FACTORY(loaded), nullptr)) {
            gst_object_unref(gst_object_ref_sink(element));
          }
          gst_object_unref(loaded);
        }
        gst_object_unref(factory);
      }
      // The http source's session reads the system's certificates (once per
      // process) before its first request: the longest wait of a first stream.
      if (GTlsBackend* tls = g_tls_backend_get_default())
        if (GTlsDatabase* store = g_tls_backend_get_default_database(tls)) g_object_unref(store);
    });
    // Joined at exit, so the process never ends under a plugin being loaded.
    static struct Joiner {
      ~Joiner() {
        if (warm.joinable()) warm.join();
      }
    } joiner;
  });
}
Mci::~Mci() = default;

bool Mci::is_open() const {
  return medium_ != nullptr;
}

bool Mci::adopt(Mci& other) {
  if (medium_ || !other.medium_) return false;
  medium_ = std::move(other.medium_);
  return true;
}

bool Mci::open(const MciOpenRequest& request) {
  if (medium_ || request.alias.empty() || request.element.empty()) return false;
  if (!known_device_type(request.device_type) || !gst_started()) return false;
  const std::string uri = uri_of(request.element);
  if (uri.empty()) return false;

  GstElement* playbin = gst_element_factory_make("playbin", nullptr);
  if (!playbin) return false;
  auto medium = std::make_unique<Medium>();
  medium->alias = request.alias;
  medium->pipeline = GST_ELEMENT(gst_object_ref_sink(playbin));
  medium->bus = gst_element_get_bus(playbin);
  medium->settings.timeout_s = static_cast<guint>(std::max(1, (open_timeout_ms_ + 999) / 1000));
  // A network stream is held up to 512 kB ahead (about 20 s of a 192 kbit/s
  // track) rather than playbin's 2 MB: plenty to ride out a stall, a quarter
  // of the memory.
  constexpr int kStreamBufferBytes = 512 * 1024;
  g_object_set(playbin, "uri", uri.c_str(), "flags", kPlayAudioOnly, "buffer-size",
               kStreamBufferBytes, nullptr);
  g_signal_connect(playbin, "source-setup", G_CALLBACK(on_source_setup), &medium->settings);

  if (const std::string sink_text = audio_sink(); !sink_text.empty()) {
    GError* error = nullptr;
    GstElement* sink = gst_parse_bin_from_description(sink_text.c_str(), TRUE, &error);
    if (error) g_error_free(error);
    if (!sink) return false;
    g_object_set(playbin, "audio-sink", sink, nullptr);
  }

  const GstStateChangeReturn ret = gst_element_set_state(playbin, GST_STATE_PAUSED);
  if (ret == GST_STATE_CHANGE_FAILURE) return false;
  // A server that accepts and never answers leaves the preroll pending: fail
  // when the time-out passes rather than wait for ever.
  if (ret == GST_STATE_CHANGE_ASYNC && !medium->settle(open_timeout_ms_, cancel_)) return false;
  if (medium->failed || medium->ended) return false;
  gint audio_streams = 0;
  g_object_get(playbin, "n-audio", &audio_streams, nullptr);
  if (audio_streams <= 0) return false;
  medium->current_length_ms();
  medium_ = std::move(medium);
  return true;
}

bool Mci::send(std::string_view command, std::string* reply, std::size_t reply_size) {
  const std::vector<std::string_view> w = words_of(command);
  if (w.size() < 2 || !medium_ || !same_word(w[1], medium_->alias)) return false;
  Medium& m = *medium_;
  std::string answer;
  bool ok = false;
  const std::string verb = ascii_lowercase(w[0]);

  if (verb == "close" && w.size() == 2) {
    medium_.reset();
    ok = true;
  } else if (verb == "play" && w.size() == 2) {
    ok = m.play(0, false, open_timeout_ms_, cancel_);
  } else if (verb == "play" && w.size() == 4 && same_word(w[2], "from")) {
    long long from = 0;
    ok = parse_number(w[3], from) && m.play(from, true, open_timeout_ms_, cancel_);
  } else if (verb == "pause" && w.size() == 2) {
    ok = m.pause();
  } else if (verb == "resume" && w.size() == 2) {
    ok = m.play(0, false, open_timeout_ms_, cancel_);
  } else if (verb == "status" && w.size() >= 3) {
    m.pump();
    const std::string item = ascii_lowercase(w[2]);
    if (item == "position" && w.size() == 3) {
      answer = std::to_string(m.position_ms());
      ok = true;
    } else if (item == "length" && w.size() == 3) {
      m.reported_length_ms = m.length_ms();
      answer = std::to_string(m.reported_length_ms);
      ok = true;
    } else if (item == "mode" && w.size() == 3) {
      using Mode = Medium::Mode;
      answer = m.mode == Mode::playing ? "playing" : m.mode == Mode::paused ? "paused" : "stopped";
      ok = true;
    } else if (item == "window" && w.size() == 4 && same_word(w[3], "handle")) {
      answer = std::to_string(m.window);
      ok = m.window != 0;
    }
  } else if (verb == "set" && w.size() == 5 && same_word(w[2], "time") &&
             same_word(w[3], "format")) {
    ok = same_word(w[4], "milliseconds") || same_word(w[4], "ms");
  } else if (verb == "window" && w.size() == 4 && same_word(w[2], "handle")) {
    long long handle = 0;
    ok = parse_number(w[3], handle) && handle >= 0;
    if (ok) m.window = static_cast<unsigned long>(handle);
  }

  if (!ok) return false;
  if (reply) {
    if (answer.size() + 1 > reply_size) return false;
    *reply = answer;
  }
  return true;
}

std::string new_guid_hex() {
  unsigned char bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return "";
    got += static_cast<std::size_t>(n);
  }
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4: random
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // the RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
  return out;
}

}  // namespace platform
