/*
 * Implements the mixer lines over a PulseAudio client whose private main loop is run only inside
 * these calls, never on a thread of its own. Each MixerControl owns one Connection: open checks
 * the device, line and control type, connects, and reads the default sink or source once to fix
 * the channel count and name. Every later get or set queries the current default again, so a
 * changed default is followed. Each server request is waited for by run_until under
 * kMixerTimeoutMs, and a server that went away is reconnected once per call through ready().
 */
#include "platform/mixer.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/volume.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <type_traits>

namespace platform {
namespace {

// Special names the server resolves to whatever sink and source is the default at the time of each
// request, which is how a line follows a changed default.
constexpr const char* kDefaultSink = "@DEFAULT_SINK@";
constexpr const char* kDefaultSource = "@DEFAULT_SOURCE@";

// What the server says about the default sink or source.
struct Device {
  // Stays false when the server sends no entry, for example when there is no default, so query
  // fails.
  bool found = false;
  // Only set for sources; a sink always leaves it false.
  bool is_monitor = false;
  std::string description;
  pa_channel_map map{};
  pa_cvolume volume{};
  bool mute = false;
};

template <typename Info>
void take_device(pa_context*, const Info* info, int eol, void* data) {
  // The callback runs once per entry and once more with eol nonzero and no info; only a real entry
  // fills the device.
  if (eol != 0 || !info) return;
  auto* device = static_cast<Device*>(data);
  device->found = true;
  device->description = info->description ? info->description : "";
  device->map = info->channel_map;
  device->volume = info->volume;
  device->mute = info->mute != 0;
  // A monitor source only captures a sink's playback, so query rejects it and the microphone line
  // reads as not found.
  if constexpr (std::is_same_v<Info, pa_source_info>)
    device->is_monitor = info->monitor_of_sink != PA_INVALID_INDEX;
}

// Used by set_values to give a left-side channel the first value when it has none of its own.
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

// Stores the server's success flag for set_volume and set_mute, which test it after the operation
// finishes.
void take_success(pa_context*, int success, void* data) {
  *static_cast<int*>(data) = success;
}

// Linear map after clamping: 0 stays silence and 65535 becomes PA_VOLUME_NORM (100 %).
pa_volume_t to_server_volume(long long value) {
  value = std::clamp(value, 0LL, 65535LL);
  return static_cast<pa_volume_t>(
      std::llround(static_cast<double>(value) * PA_VOLUME_NORM / 65535));
}

// A server volume above 100 % reads as 65535 after the clamp, so a read followed by a write lowers
// a boosted volume to 100 %.
long long from_server_volume(pa_volume_t volume) {
  const long long value = std::llround(static_cast<double>(volume) * 65535 / PA_VOLUME_NORM);
  return std::clamp(value, 0LL, 65535LL);
}

}  // namespace

// One client connection to the server, driven only inside our calls.
struct MixerControl::Connection {
  // Both stay null until connect succeeds, and drop sets them back to null.
  pa_mainloop* loop = nullptr;
  pa_context* context = nullptr;

  ~Connection() { drop(); }

  // Disconnects and unrefs the context before freeing the loop its API comes from. It can be
  // called again safely, and connect calls it so a retry starts from nothing.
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
    // One deadline for the whole wait. The microseconds left become the poll time-out, so a hung
    // server ends the wait after about kMixerTimeoutMs (2 000 000 µs, which fits the int).
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kMixerTimeoutMs);
    while (!done()) {
      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return false;
      // Prepare, poll and dispatch are one loop iteration taken step by step; a negative return
      // from any of them ends the wait as a failure.
      if (pa_mainloop_prepare(loop, static_cast<int>(left)) < 0) return false;
      if (pa_mainloop_poll(loop) < 0) return false;
      if (pa_mainloop_dispatch(loop) < 0) return false;
    }
    return true;
  }

  bool connect() {
    drop();
    loop = pa_mainloop_new();
    if (!loop) return false;
    context = pa_context_new(pa_mainloop_get_api(loop), "Tunewell");
    if (!context) return false;
    // With no server name the default server is used. NOAUTOSPAWN starts no server, so a missing
    // one fails instead.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    // Waits until the context is ready or has left the good states (failed or terminated); only
    // READY then counts as connected.
    auto settled = [this] { return !PA_CONTEXT_IS_GOOD(state()) || state() == PA_CONTEXT_READY; };
    return run_until(settled) && state() == PA_CONTEXT_READY;
  }

  pa_context_state_t state() const {
    // Without a context this reads as failed, so ready() tries to connect.
    return context ? pa_context_get_state(context) : PA_CONTEXT_FAILED;
  }

  // A server that went away (restarted, say) is reached again once.
  bool ready() { return state() == PA_CONTEXT_READY || connect(); }

  // Waits for `op` to finish; cancels it when the time-out passes.
  bool finish(pa_operation* op) {
    // A null operation means the request could not be sent.
    if (!op) return false;
    const bool done = run_until([&] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; });
    // Cancelling keeps the callback from writing later into the caller's local device or success
    // variable once this call has returned.
    if (!done) pa_operation_cancel(op);
    // A cancelled operation, for example after the context died, fails even though it is no longer
    // running.
    const bool ok = done && pa_operation_get_state(op) == PA_OPERATION_DONE;
    pa_operation_unref(op);
    return ok;
  }

  // The device is reset first so a failed query leaves no stale values. Any line other than the
  // speakers asks for the source; open lets only the speakers and the microphone through.
  bool query(unsigned line, Device& device) {
    device = Device{};
    if (!ready()) return false;
    pa_operation* op = line == kMixerLineSpeakers
                           ? pa_context_get_sink_info_by_name(context, kDefaultSink,
                                                              take_device<pa_sink_info>, &device)
                           : pa_context_get_source_info_by_name(
                                 context, kDefaultSource, take_device<pa_source_info>, &device);
    return finish(op) && device.found && !device.is_monitor;
  }

  // Does not call ready(): set_values has just run query, which did.
  bool set_volume(unsigned line, const pa_cvolume& volume) {
    int success = 0;
    pa_operation* op = line == kMixerLineSpeakers
                           ? pa_context_set_sink_volume_by_name(context, kDefaultSink, &volume,
                                                                take_success, &success)
                           : pa_context_set_source_volume_by_name(context, kDefaultSource, &volume,
                                                                  take_success, &success);
    // Needs both the finished operation and the server's own success flag.
    return finish(op) && success;
  }

  // The caller makes sure the connection is ready.
  bool set_mute(unsigned line, bool mute) {
    int success = 0;
    pa_operation* op =
        line == kMixerLineSpeakers
            ? pa_context_set_sink_mute_by_name(context, kDefaultSink, mute, take_success, &success)
            : pa_context_set_source_mute_by_name(context, kDefaultSource, mute, take_success,
                                                 &success);
    return finish(op) && success;
  }
};

// A throwaway connection, reached through the friend declaration; the count is 1 only when it
// reaches READY within the time-out.
int mixer_device_count() {
  MixerControl::Connection connection;
  return connection.connect() ? 1 : 0;
}

MixerControl::MixerControl(std::unique_ptr<Connection> connection, unsigned line,
                           unsigned control_type)
    : connection_(std::move(connection)), line_(line), control_type_(control_type) {}

// Defaulted here, where Connection is a complete type, as unique_ptr needs in order to delete it.
MixerControl::~MixerControl() = default;

std::unique_ptr<MixerControl> MixerControl::open(unsigned device, unsigned component_type,
                                                 unsigned source_type, unsigned control_type) {
  if (device != 0) return nullptr;
  if (control_type != kMixerControlVolume && control_type != kMixerControlMute) return nullptr;
  // Only the speakers themselves and the microphone have an equivalent.
  const bool speakers = component_type == kMixerLineSpeakers && source_type == 0;
  const bool microphone = component_type == kMixerLineMicrophone && source_type == 0;
  if (!speakers && !microphone) return nullptr;
  auto connection = std::make_unique<Connection>();
  if (!connection->connect()) return nullptr;
  std::unique_ptr<MixerControl> control(
      new MixerControl(std::move(connection), component_type, control_type));
  // A failed first query, for example when the default source is a monitor, makes the line not
  // found.
  if (!control->refresh()) return nullptr;
  return control;
}

// A mute has one value whatever the channel map. channels_ is fixed here at open; set_values reads
// the map again.
bool MixerControl::refresh() {
  Device device;
  if (!connection_->query(line_, device)) return false;
  channels_ = control_type_ == kMixerControlVolume ? device.map.channels : 1;
  name_ = device.description;
  return true;
}

bool MixerControl::set_values(const std::vector<long long>& values) {
  if (values.empty()) return false;
  if (control_type_ == kMixerControlMute) {
    // Nonzero means muted. ready() is called here because no query ran before it to reconnect.
    return connection_->ready() && connection_->set_mute(line_, values[0] != 0);
  }
  // The default may have changed since the line was opened: read its channels now.
  Device device;
  if (!connection_->query(line_, device)) return false;
  // Example: on a 5.1 map, {60000, 20000} gives front left and right their own values, rear left
  // 60000, rear right 20000, and center and LFE (40000).
  const long long first = std::clamp(values[0], 0LL, 65535LL);
  const long long second = values.size() > 1 ? std::clamp(values[1], 0LL, 65535LL) : first;
  pa_cvolume volume;
  pa_cvolume_init(&volume);
  // The channel count comes from the current default, not from channels_.
  volume.channels = device.map.channels;
  for (unsigned i = 0; i < device.map.channels; ++i) {
    long long value = 0;
    const pa_channel_position_t position = device.map.map[i];
    // Given values are used unclamped here; to_server_volume clamps them.
    if (i < values.size())
      value = values[i];
    else if (is_left(position))
      value = first;
    else if (is_right(position))
      value = second;
    else
      value = (first + second) / 2;
    volume.values[i] = to_server_volume(value);
  }
  return connection_->set_volume(line_, volume);
}

bool MixerControl::get_values(std::vector<long long>& values) {
  Device device;
  if (!connection_->query(line_, device)) return false;
  // Cleared only after a successful query, so a failure leaves the caller's values as they were.
  values.clear();
  if (control_type_ == kMixerControlMute) {
    values.push_back(device.mute ? 1 : 0);
    return true;
  }
  // One value per channel the server reports, which can differ from channels() after the default
  // changed.
  for (unsigned i = 0; i < device.volume.channels; ++i)
    values.push_back(from_server_volume(device.volume.values[i]));
  return true;
}

}  // namespace platform
