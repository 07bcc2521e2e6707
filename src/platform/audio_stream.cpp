#include "platform/audio_stream.h"

#include <gio/gio.h>
#include <gst/gst.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "platform/environment.h"
#include "text/ascii.h"
#include "text/disk_names.h"
#include "text/percent.h"

namespace platform {
namespace {

// playbin's "flags": audio only. Video and subtitles would open windows of
// their own, which a music player must not do.
constexpr guint kPlayAudioOnly = 0x2;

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

// The scheme of "scheme://rest", lower case, or "" when the text is no URL.
std::string scheme_of(std::string_view text) {
  std::size_t end = text.find("://");
  if (end == std::string_view::npos || end == 0) return "";
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return "";
  for (std::size_t i = 1; i < end; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return "";
  }
  return text::ascii_lowercase(text.substr(0, end));
}

// Links from outside services may carry spaces or raw UTF-8; the URI parsers
// below playbin reject those, so escape them and leave everything else alone.
std::string escape_url(std::string_view url) {
  return text::percent_escape(url, [](unsigned char c) {
    return text::is_visible_ascii(c) &&
           std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) == std::string_view::npos;
  });
}

// The URI playbin reads for the program's location (a GBK path or a URL), or
// "" when it names nothing this adapter plays.
std::string uri_of(std::string_view location) {
  // A path's bytes as the disk holds them, for names that are no UTF-8.
  const std::string utf8 = text::disk_name(location);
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

struct AudioStream::Pipeline {
  GstElement* playbin = nullptr;
  GstBus* bus = nullptr;
  SourceSettings settings{};
  bool ended = false;  // end of stream, or a stream error
  bool failed = false;
  long long last_position_ms = 0;
  long long last_length_ms = 0;
  long long reported_length_ms = -1;  // what length_ms last answered
  long long end_length_ms = -1;       // frozen at the end of the stream

  ~Pipeline() {
    if (playbin) {
      gst_bus_set_flushing(bus, TRUE);
      gst_element_set_state(playbin, GST_STATE_NULL);
      gst_object_unref(bus);
      gst_object_unref(playbin);
    }
  }

  void mark_ended() {
    if (ended) return;
    ended = true;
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
    if (gst_element_query_duration(playbin, GST_FORMAT_TIME, &ns) && ns >= 0)
      last_length_ms = to_ms(ns);
    return last_length_ms;
  }

  long long length_ms() { return ended ? end_length_ms : current_length_ms(); }

  long long position_ms() {
    if (ended) return end_length_ms;
    gint64 ns = 0;
    if (gst_element_query_position(playbin, GST_FORMAT_TIME, &ns) && ns >= 0)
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
      const bool from_pipeline = GST_MESSAGE_SRC(msg) == GST_OBJECT(playbin);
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
    return gst_element_set_state(playbin, state) != GST_STATE_CHANGE_FAILURE;
  }

  bool play() {
    if (pump() || failed) return false;
    if (ended) return true;  // at the end already: nothing left to play
    if (!set_state(GST_STATE_PLAYING)) return false;
    return !pump();
  }

  bool pause() {
    if (pump() || failed) return false;
    if (!set_state(GST_STATE_PAUSED)) return false;
    return !pump();
  }

  bool seek(long long ms, int timeout_ms, const std::atomic<bool>* cancel) {
    if (pump() || failed) return false;
    const long long length = length_ms();
    if (ms < 0 || (length > 0 && ms > length)) return false;
    const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    if (!gst_element_seek_simple(playbin, GST_FORMAT_TIME, flags, ms * GST_MSECOND)) return false;
    ended = false;
    end_length_ms = -1;
    last_position_ms = ms;
    // A slow server may answer after the time-out: that is no failure, only an error is.
    return settle(timeout_ms, cancel) || !failed;
  }
};

AudioStream::AudioStream() = default;
AudioStream::~AudioStream() = default;

void AudioStream::prepare() {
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

bool AudioStream::is_open() const {
  return pipeline_ != nullptr;
}

bool AudioStream::adopt(AudioStream& other) {
  if (pipeline_ || !other.pipeline_) return false;
  pipeline_ = std::move(other.pipeline_);
  return true;
}

bool AudioStream::close() {
  if (!pipeline_) return false;
  pipeline_.reset();
  return true;
}

bool AudioStream::open(std::string_view location) {
  if (pipeline_ || location.empty() || !gst_started()) return false;
  const std::string uri = uri_of(location);
  if (uri.empty()) return false;

  GstElement* playbin = gst_element_factory_make("playbin", nullptr);
  if (!playbin) return false;
  auto pipeline = std::make_unique<Pipeline>();
  pipeline->playbin = GST_ELEMENT(gst_object_ref_sink(playbin));
  pipeline->bus = gst_element_get_bus(playbin);
  pipeline->settings.timeout_s = static_cast<guint>(std::max(1, (open_timeout_ms_ + 999) / 1000));
  // A network stream is held up to 512 kB ahead (about 20 s of a 192 kbit/s
  // track) rather than playbin's 2 MB: plenty to ride out a stall, a quarter
  // of the memory.
  constexpr int kStreamBufferBytes = 512 * 1024;
  g_object_set(playbin, "uri", uri.c_str(), "flags", kPlayAudioOnly, "buffer-size",
               kStreamBufferBytes, nullptr);
  g_signal_connect(playbin, "source-setup", G_CALLBACK(on_source_setup), &pipeline->settings);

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
  if (ret == GST_STATE_CHANGE_ASYNC && !pipeline->settle(open_timeout_ms_, cancel_)) return false;
  if (pipeline->failed || pipeline->ended) return false;
  gint audio_streams = 0;
  g_object_get(playbin, "n-audio", &audio_streams, nullptr);
  if (audio_streams <= 0) return false;
  pipeline->current_length_ms();
  pipeline_ = std::move(pipeline);
  return true;
}

bool AudioStream::play() {
  return pipeline_ && pipeline_->play();
}

bool AudioStream::pause() {
  return pipeline_ && pipeline_->pause();
}

bool AudioStream::seek(long long ms) {
  return pipeline_ && pipeline_->seek(ms, open_timeout_ms_, cancel_);
}

std::optional<long long> AudioStream::position_ms() {
  if (!pipeline_) return std::nullopt;
  pipeline_->pump();
  return pipeline_->position_ms();
}

std::optional<long long> AudioStream::length_ms() {
  if (!pipeline_) return std::nullopt;
  pipeline_->pump();
  pipeline_->reported_length_ms = pipeline_->length_ms();
  return pipeline_->reported_length_ms;
}

bool AudioStream::set_volume(double volume) {
  if (!pipeline_ || std::isnan(volume)) return false;
  g_object_set(pipeline_->playbin, "volume", std::clamp(volume, 0.0, 1.0), nullptr);
  return true;
}

std::optional<double> AudioStream::volume() const {
  if (!pipeline_) return std::nullopt;
  gdouble volume = 0;
  g_object_get(pipeline_->playbin, "volume", &volume, nullptr);
  return volume;
}

}  // namespace platform
