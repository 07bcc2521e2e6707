/*
 * Controls the default sink over a private PulseAudio main loop that is spun only inside each
 * call. Connection connects, and each public call queries the sink's channel map and volume by the
 * "@DEFAULT_SINK@" name; set then builds a per-channel volume from that answer and sends it. Every
 * wait goes through run_until with its own deadline, and a context that is no longer ready is
 * reconnected once per query.
 */
#include "platform/sink_volume.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/volume.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

namespace platform {
namespace {

constexpr const char* kDefaultSink = "@DEFAULT_SINK@";

// What the server says about the default sink.
struct Sink {
  bool found = false;
  pa_channel_map map{};
  pa_cvolume volume{};
};

// Called for the matching sink and then once more with eol set and no info; only the real entry is
// kept.
void take_sink(pa_context*, const pa_sink_info* info, int eol, void* data) {
  if (eol != 0 || !info) return;
  auto* sink = static_cast<Sink*>(data);
  sink->found = true;
  sink->map = info->channel_map;
  sink->volume = info->volume;
}

bool is_left(pa_channel_position_t p) {
  return p == PA_CHANNEL_POSITION_FRONT_LEFT || p == PA_CHANNEL_POSITION_REAR_LEFT ||
         p == PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER || p == PA_CHANNEL_POSITION_SIDE_LEFT ||
         p == PA_CHANNEL_POSITION_TOP_FRONT_LEFT || p == PA_CHANNEL_POSITION_TOP_REAR_LEFT;
}

bool is_right(pa_channel_position_t p) {
  return p == PA_CHANNEL_POSITION_FRONT_RIGHT || p == PA_CHANNEL_POSITION_REAR_RIGHT ||
         p == PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER || p == PA_CHANNEL_POSITION_SIDE_RIGHT ||
         p == PA_CHANNEL_POSITION_TOP_FRONT_RIGHT || p == PA_CHANNEL_POSITION_TOP_REAR_RIGHT;
}

// Stores the server's answer to the set request: nonzero when it took the volume.
void take_success(pa_context*, int success, void* data) {
  *static_cast<int*>(data) = success;
}

long long clamped(long long value) {
  return std::clamp(value, 0LL, kSinkVolumeMax);
}

// Linear mapping: 0 maps to 0 and kSinkVolumeMax to PA_VOLUME_NORM, the server's 100 %;
// out-of-range inputs are clamped first.
pa_volume_t to_server_volume(long long value) {
  return static_cast<pa_volume_t>(
      std::llround(static_cast<double>(clamped(value)) * PA_VOLUME_NORM / kSinkVolumeMax));
}

// The server may hold volumes above PA_VOLUME_NORM; those read back as kSinkVolumeMax.
long long from_server_volume(pa_volume_t volume) {
  return clamped(std::llround(static_cast<double>(volume) * kSinkVolumeMax / PA_VOLUME_NORM));
}

}  // namespace

// One client connection to the server, driven only inside our calls.
struct SinkVolume::Connection {
  pa_mainloop* loop = nullptr;
  pa_context* context = nullptr;

  ~Connection() { drop(); }

  // The context is disconnected and released before the loop whose API it was made with is freed;
  // nulling the fields makes a second call or the destructor do nothing.
  void drop() {
    if (context) {
      pa_context_disconnect(context);
      pa_context_unref(context);
      context = nullptr;
    }
    if (loop) {
      pa_mainloop_free(loop);
      loop = nullptr;
    }
  }

  // Runs the loop until `done` holds; false when the time-out passes first or
  // the loop breaks.
  bool run_until(const std::function<bool()>& done) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kSinkTimeoutMs);
    while (!done()) {
      // The remaining time is in microseconds, the unit pa_mainloop_prepare takes as its poll
      // time-out; 2000 ms gives 2,000,000, which fits an int.
      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return false;
      if (pa_mainloop_prepare(loop, static_cast<int>(left)) < 0) return false;
      if (pa_mainloop_poll(loop) < 0) return false;
      if (pa_mainloop_dispatch(loop) < 0) return false;
    }
    return true;
  }

  bool connect() {
    // Starts from scratch each time, so a reconnect replaces a failed context and its loop.
    drop();
    loop = pa_mainloop_new();
    if (!loop) return false;
    context = pa_context_new(pa_mainloop_get_api(loop), "Tunewell");
    if (!context) return false;
    // PA_CONTEXT_NOAUTOSPAWN keeps a missing server from being started; the wait then ends at
    // READY or at a failed or terminated state.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    auto settled = [this] { return !PA_CONTEXT_IS_GOOD(state()) || state() == PA_CONTEXT_READY; };
    return run_until(settled) && state() == PA_CONTEXT_READY;
  }

  pa_context_state_t state() const {
    return context ? pa_context_get_state(context) : PA_CONTEXT_FAILED;
  }

  // A server that went away (restarted, say) is reached again once.
  bool ready() { return state() == PA_CONTEXT_READY || connect(); }

  // Waits for `op` to finish; cancels it when the time-out passes.
  bool finish(pa_operation* op) {
    if (!op) return false;
    const bool done = run_until([&] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; });
    // An operation still running at the deadline is cancelled, so its callback no longer writes
    // into the caller's local Sink or success flag.
    if (!done) pa_operation_cancel(op);
    const bool ok = done && pa_operation_get_state(op) == PA_OPERATION_DONE;
    pa_operation_unref(op);
    return ok;
  }

  bool query(Sink& sink) {
    // Reset first, so a failed query never leaves values from an earlier one.
    sink = Sink{};
    if (!ready()) return false;
    return finish(pa_context_get_sink_info_by_name(context, kDefaultSink, take_sink, &sink)) &&
           sink.found;
  }

  bool set_volume(const pa_cvolume& volume) {
    // Stays 0 if the callback never ran, so a time-out reads as failure.
    int success = 0;
    return finish(pa_context_set_sink_volume_by_name(context, kDefaultSink, &volume, take_success,
                                                     &success)) &&
           success;
  }
};

SinkVolume::SinkVolume(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

SinkVolume::~SinkVolume() = default;

std::unique_ptr<SinkVolume> SinkVolume::connect() {
  auto connection = std::make_unique<Connection>();
  Sink sink;
  // The first query proves that a default sink exists before an instance is handed out.
  if (!connection->connect() || !connection->query(sink)) return nullptr;
  return std::unique_ptr<SinkVolume>(new SinkVolume(std::move(connection)));
}

bool SinkVolume::set(long long left, long long right) {
  // The default may have changed since the last call: read its channels now.
  Sink sink;
  // query also reconnects when needed, so set_volume can use the context directly.
  if (!connection_->query(sink)) return false;
  left = clamped(left);
  right = clamped(right);
  pa_cvolume volume;
  pa_cvolume_init(&volume);
  volume.channels = sink.map.channels;
  for (unsigned i = 0; i < sink.map.channels; ++i) {
    const pa_channel_position_t position = sink.map.map[i];
    // The mean uses integer division: left 100 and right 201 give 150. Channels 0 and 1 take left
    // and right by index whatever their positions; only channels from index 2 go by position.
    long long value = (left + right) / 2;
    if (i < 2)
      value = i == 0 ? left : right;
    else if (is_left(position))
      value = left;
    else if (is_right(position))
      value = right;
    volume.values[i] = to_server_volume(value);
  }
  return connection_->set_volume(volume);
}

std::optional<StereoVolume> SinkVolume::get() {
  Sink sink;
  // A sink reporting no channels has no volume to read.
  if (!connection_->query(sink) || sink.volume.channels == 0) return std::nullopt;
  const long long left = from_server_volume(sink.volume.values[0]);
  const long long right =
      sink.volume.channels > 1 ? from_server_volume(sink.volume.values[1]) : left;
  return StereoVolume{left, right};
}

}  // namespace platform
