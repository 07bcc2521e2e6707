/*
 * Publishes the player on the session D-Bus under the MPRIS object path. A virtual object routes
 * every incoming call to Impl::handle, which answers property reads and queues player commands on
 * the event loop, replying at once except for OpenUri, whose reply waits for the player. Clients
 * learn of changes through PropertiesChanged and Seeked signals built by poll. It compares fresh
 * properties with those last sent, and the position with where playing should have carried it.
 * poll runs every second, shortly after user input, after each queued command and on each core
 * change; start registers everything, and the destructor undoes it.
 */
#include "desktop/mpris.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <cmath>
#include <limits>
#include <optional>

#include "desktop/controls.h"
#include "desktop/mpris_properties.h"
#include "media/media_player.h"
#include "player/player_controls.h"
#include "program/units.h"

namespace desktop {
namespace {

// What the program changes by itself (the next lyric line, the next track)
// reaches the desktop within this; what a user does in the window at once.
constexpr int kPollMs = 1000;
// A new input within this delay restarts the single-shot timer, so a burst of clicks or keys
// yields a single poll.
constexpr int kAfterInputMs = 30;
// A position further than this from where playing would have taken it was a seek.
constexpr long long kSeekSlackMs = 1500;
// Standard D-Bus interface and error names that handle answers to or replies with.
constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";
constexpr char kIntrospectableInterface[] = "org.freedesktop.DBus.Introspectable";
constexpr char kPeerInterface[] = "org.freedesktop.DBus.Peer";
constexpr char kInvalidArgs[] = "org.freedesktop.DBus.Error.InvalidArgs";
constexpr char kUnknownMethod[] = "org.freedesktop.DBus.Error.UnknownMethod";
constexpr char kPropertyReadOnly[] = "org.freedesktop.DBus.Error.PropertyReadOnly";
// No address or path a player could open is longer; anything longer is refused
// before it reaches a list.
constexpr qsizetype kLongestUri = 64 * 1024;

// Every call to the object path arrives here, the properties interface included.
class Object final : public QDBusVirtualObject {
 public:
  // Hands each message to the given function, whose result tells Qt whether the call was handled.
  explicit Object(std::function<bool(const QDBusMessage&, const QDBusConnection&)> handle)
      : handle_(std::move(handle)) {}
  QString introspect(const QString&) const override { return introspection(); }
  bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override {
    return handle_(m, c);
  }

 private:
  std::function<bool(const QDBusMessage&, const QDBusConnection&)> handle_;
};

// Calls `input` after each click, key or wheel turn in any of the program's
// windows: the changes a user makes there are told to the desktop soon after.
class InputWatcher final : public QObject {
 public:
  explicit InputWatcher(std::function<void()> input) : input_(std::move(input)) {}
  // Never consumes the event: returning false lets every click and key reach its widget unchanged.
  bool eventFilter(QObject*, QEvent* e) override {
    const QEvent::Type t = e->type();
    if (t == QEvent::MouseButtonRelease || t == QEvent::KeyRelease || t == QEvent::Wheel) input_();
    return false;
  }

 private:
  std::function<void()> input_;
};

// Maps the LoopStatus strings to the core's repeat modes; any other string gives no value, so Set
// can refuse it.
std::optional<core::Repeat> repeat_of(const QString& loop) {
  if (loop == QLatin1String("None")) return core::Repeat::none;
  if (loop == QLatin1String("Track")) return core::Repeat::track;
  if (loop == QLatin1String("Playlist")) return core::Repeat::list;
  return std::nullopt;
}

}  // namespace

struct Mpris::Impl {
  Impl(shell::Runtime& u, shell::ProgramState& s) : ui(u), state(s) {}

  shell::Runtime& ui;
  shell::ProgramState& state;
  int listener = 0;  // on the core's changes, from start on
  TrackIds ids;
  std::unique_ptr<Object> object;
  QTimer poll_timer;
  QTimer after_input;
  std::unique_ptr<InputWatcher> watcher;
  QString name;
  // The player properties last sent, or read at start; signal_changes diffs against them, and
  // set_position reads the current track id from them.
  QVariantMap last;
  // Source, position and time of the last poll or seek, from which signal_seek predicts where
  // playing should have moved the position.
  std::string last_source;
  long long last_position_ms = 0;
  QElapsedTimer since_poll;

  QDBusConnection bus() const { return QDBusConnection::sessionBus(); }

  // Position is read fresh for every request. An unknown interface gives an empty map, so Get then
  // reports no such property and GetAll an empty map.
  QVariantMap properties_of(const QString& interface) {
    if (interface == kRootInterface) return root_properties();
    if (interface == kPlayerInterface) {
      QVariantMap p = player_properties(ui, state, ids);
      p["Position"] = QVariant::fromValue(position_us(ui, state));
      return p;
    }
    return {};
  }

  // Methods answer at once and act from the event loop: a track that needs a
  // link request must not hold the caller.
  void later(std::function<void()> action) {
    // Tying the single-shot to poll_timer drops a pending action if Impl is destroyed first. The
    // poll after each action tells clients its effect at once.
    QTimer::singleShot(0, &poll_timer, [this, action = std::move(action)] {
      action();
      poll();
    });
  }

  bool handle(const QDBusMessage& m, const QDBusConnection& c) {
    const QString interface = m.interface();
    const QString member = m.member();
    const QString signature = m.signature();
    const QList<QVariant> args = m.arguments();
    // A call sent without expecting a reply gets nothing back but still counts as handled.
    auto reply = [&](const QList<QVariant>& out = {}) {
      if (!m.isReplyRequired()) return true;
      QDBusMessage r = m.createReply(out);
      return c.send(r);
    };
    auto error = [&](const QString& name, const QString& text) {
      return c.send(m.createErrorReply(name, text));
    };
    auto invalid = [&](const QString& text) { return error(kInvalidArgs, text); };

    if (interface == kIntrospectableInterface && member == "Introspect") {
      if (!signature.isEmpty()) return invalid("Introspect takes no arguments");
      return reply({introspection_document()});
    }
    // A Peer call with any other member or with arguments falls through and ends as an unknown
    // method.
    if (interface == kPeerInterface) {
      if (member == "Ping" && signature.isEmpty()) return reply();
      if (member == "GetMachineId" && signature.isEmpty())
        return reply({QString::fromLatin1(QDBusConnection::localMachineId())});
    }

    if (interface == kPropertiesInterface) {
      if (member == "Get") {
        // Checking the signature first guarantees that args[0] and args[1] exist and are strings
        // before they are read.
        if (signature != "ss") return invalid("Get takes two strings");
        const QVariantMap all = properties_of(args[0].toString());
        const auto it = all.find(args[1].toString());
        if (it == all.end()) return invalid("No such property");
        return reply({QVariant::fromValue(QDBusVariant(*it))});
      }
      if (member == "GetAll") {
        if (signature != "s") return invalid("GetAll takes a string");
        return reply({properties_of(args[0].toString())});
      }
      if (member == "Set") {
        if (signature != "ssv") return invalid("Set takes two strings and a variant");
        return set_property(args[0].toString(), args[1].toString(),
                            args[2].value<QDBusVariant>().variant(), reply, error);
      }
      return error(kUnknownMethod, "Unknown method");
    }

    std::function<void()> action;
    // A call without an interface is matched by member name alone, root members first, then player
    // members.
    if (interface == kRootInterface || interface.isEmpty()) {
      if (member == "Raise") action = [this] { show_window(ui); };
      if (member == "Quit") action = [this] { quit(ui); };
    }
    if (!action && (interface == kPlayerInterface || interface.isEmpty())) {
      if (member == "Play") action = [this] { play(ui, state); };
      if (member == "Pause") action = [this] { pause(ui, state); };
      if (member == "Stop") action = [this] { stop(ui, state); };
      if (member == "PlayPause") action = [this] { play_pause(ui, state); };
      if (member == "Next") action = [this] { next(ui, state); };
      if (member == "Previous") action = [this] { previous(ui, state); };
      if (member == "Seek") {
        // Seek and SetPosition check their own signatures here, which is why the no-argument check
        // below leaves them out.
        if (signature != "x") return invalid("Seek takes a 64-bit offset");
        const qlonglong offset = args[0].toLongLong();
        action = [this, offset] { seek_by(offset); };
      }
      if (member == "SetPosition") {
        if (signature != "ox") return invalid("SetPosition takes a track id and a position");
        const QString track = args[0].value<QDBusObjectPath>().path();
        const qlonglong at = args[1].toLongLong();
        action = [this, track, at] { set_position(track, at); };
      }
      if (member == "OpenUri") {
        if (signature != "s") return invalid("OpenUri takes a string");
        const QString uri = args[0].toString();
        // The length is counted in UTF-16 code units of the string.
        if (uri.size() > kLongestUri) return invalid("The URI is too long");
        // Returns without replying, because open_uri_later sends the answer once the player has
        // decided.
        open_uri_later(m, c, uri.toStdString());
        return true;
      }
    }
    if (!action) return error(kUnknownMethod, "Unknown method");
    // The action is built before this check but only queued after it passes, so a "Play" that
    // carries arguments changes nothing.
    if (member != "Seek" && member != "SetPosition" && !signature.isEmpty())
      return invalid(member + " takes no arguments");
    later(std::move(action));
    return reply();
  }

  template <class Reply, class Error>
  bool set_property(const QString& interface, const QString& name, const QVariant& value,
                    Reply reply, Error error) {
    // Only the player interface has writable properties; a known root property is read-only, and
    // any other name is unknown.
    if (interface != kPlayerInterface) {
      if (interface == kRootInterface && root_properties().contains(name))
        return error(kPropertyReadOnly, "Read-only property");
      return error(kInvalidArgs, "No such property");
    }
    if (name == "Volume") {
      // The type check is exact, so a Volume sent as an integer is refused rather than converted.
      if (value.metaType().id() != QMetaType::Double)
        return error(kInvalidArgs, "Volume is a double");
      const double v = value.toDouble();
      later([this, v] { set_volume(ui, v); });
      return reply();
    }
    if (name == "LoopStatus") {
      if (value.metaType().id() != QMetaType::QString)
        return error(kInvalidArgs, "LoopStatus is a string");
      const std::optional<core::Repeat> repeat = repeat_of(value.toString());
      if (!repeat) return error(kInvalidArgs, "LoopStatus is None, Track or Playlist");
      later([this, r = *repeat] { state.core.set_repeat(r); });
      return reply();
    }
    if (name == "Shuffle") {
      if (value.metaType().id() != QMetaType::Bool)
        return error(kInvalidArgs, "Shuffle is a boolean");
      const bool on = value.toBool();
      later([this, on] { state.core.set_shuffle(on); });
      return reply();
    }
    if (name == "Rate") {
      if (value.metaType().id() != QMetaType::Double)
        return error(kInvalidArgs, "Rate is a double");
      // One rate only: setting it changes nothing.
      return reply();
    }
    // Every other known player property, Position included, is read-only.
    if (player_properties(ui, state, ids).contains(name) || name == "Position")
      return error(kPropertyReadOnly, "Read-only property");
    return error(kInvalidArgs, "No such property");
  }

  // OpenUri answers once the player knows whether the URI plays: a stream
  // may take a while to open, and the caller waits for the answer, not the window.
  void open_uri_later(const QDBusMessage& m, const QDBusConnection& c, std::string uri) {
    // With a delayed reply, Qt sends nothing when handleMessage returns and leaves the answer to
    // the callback below.
    m.setDelayedReply(true);
    // The copies keep the message and connection usable after handle returns, since the callback
    // may run much later.
    QDBusMessage call = m;
    QDBusConnection bus = c;
    QTimer::singleShot(0, &poll_timer, [this, call, bus, uri = std::move(uri)] {
      open_uri(ui, state, uri, [this, call, bus](bool plays) {
        QDBusConnection to = bus;
        if (plays)
          to.send(call.createReply());
        else
          to.send(call.createErrorReply(kInvalidArgs, "The URI cannot be played"));
        // Polling after the answer tells clients about the track that now plays.
        poll();
      });
    });
  }

  void seek_by(qlonglong offset_us) {
    if (playback(ui, state) == Playback::stopped) return;
    // Offsets come from anyone on the bus: the sum saturates instead of overflowing.
    qlonglong target_us = 0;
    // If the sum overflows, it becomes the largest value for a forward seek and 0 for a backward
    // one.
    if (__builtin_add_overflow(position_us(ui, state), offset_us, &target_us))
      target_us = offset_us > 0 ? std::numeric_limits<qlonglong>::max() : 0;
    // Past the end is the next track's start.
    if (target_us / 1000 > player::track_length_ms(ui)) {
      next(ui, state);
      return;
    }
    // A target before the start, such as 3 s back from second 1, is clamped to 0.
    seek_to_ms(ui, state, std::max<qlonglong>(0, target_us / 1000));
    seeked();
  }

  void set_position(const QString& track, qlonglong at_us) {
    // A negative position is ignored, as is one past the end. The track id must match the one last
    // sent in Metadata, so an id from before a track change does nothing.
    if (playback(ui, state) == Playback::stopped || at_us < 0) return;
    if (track !=
        last.value("Metadata").toMap().value("mpris:trackid").value<QDBusObjectPath>().path())
      return;
    if (at_us / 1000 > player::track_length_ms(ui)) return;
    seek_to_ms(ui, state, at_us / 1000);
    seeked();
  }

  // The position now, as a jump the clients must hear of; the next poll
  // measures from here.
  void seeked() {
    // Moving the baseline to the new position keeps the next poll from reporting this same jump a
    // second time.
    last_source = ui.media_player(shell::units::kMediaPlayer).file();
    last_position_ms = position_ms(ui, state);
    since_poll.start();
    send_seeked(last_position_ms);
  }

  void send_seeked(long long position) {
    QDBusMessage signal = QDBusMessage::createSignal(kObjectPath, kPlayerInterface, "Seeked");
    // Seeked carries microseconds, so 12 345 ms goes out as 12 345 000.
    signal << QVariant::fromValue(qlonglong(position * 1000));
    bus().send(signal);
  }

  void signal_changes(const QVariantMap& now) {
    QVariantMap changed;
    // Only keys that are new or whose value differs go out. Keys missing from now are not
    // announced, since the invalidated list sent is empty.
    for (auto it = now.begin(); it != now.end(); ++it)
      if (!last.contains(it.key()) || last.value(it.key()) != it.value())
        changed.insert(it.key(), it.value());
    // last is replaced even when nothing changed, so the next diff starts from what clients were
    // last told.
    last = now;
    if (changed.isEmpty()) return;
    QDBusMessage signal =
        QDBusMessage::createSignal(kObjectPath, kPropertiesInterface, "PropertiesChanged");
    signal << QString(kPlayerInterface) << changed << QStringList();
    bus().send(signal);
  }

  void signal_seek(const std::string& source, Playback status) {
    const long long position = position_ms(ui, status);
    // restart returns the time since the previous poll and begins a new interval; the very first
    // poll counts as zero elapsed.
    const long long elapsed = since_poll.isValid() ? since_poll.restart() : 0;
    if (!since_poll.isValid()) since_poll.start();
    // Example: last at 40 000 ms, playing, 1 000 ms elapsed gives 41 000 expected. A reading of 45
    // 000 ms is 4 000 off, beyond the 1 500 ms slack, so Seeked is sent. When paused, the expected
    // position stays where it was.
    const long long expected = last_position_ms + (status == Playback::playing ? elapsed : 0);
    const bool same_track = source == last_source;
    last_source = source;
    last_position_ms = position;
    // A new source or a stopped player only resets the baseline: a change of track is not reported
    // as a seek.
    if (!same_track || status == Playback::stopped) return;
    if (std::llabs(position - expected) <= kSeekSlackMs) return;
    send_seeked(position);
  }

  void poll() {
    // The state is read once: each read asks the pipeline for its position.
    const Playback status = playback(ui, state);
    // The already-read status is passed in so that the properties and the seek check see the same
    // state.
    signal_changes(player_properties(ui, state, ids, status));
    signal_seek(ui.media_player(shell::units::kMediaPlayer).file(), status);
  }
};

Mpris::Mpris(shell::Runtime& ui, shell::ProgramState& state)
    : impl_(std::make_unique<Impl>(ui, state)) {}

Mpris::~Mpris() {
  // Core notifications stop first, so no callback can reach Impl while it is torn down.
  if (impl_->listener) impl_->state.core.unlisten(impl_->listener);
  // Nothing was registered unless start succeeded.
  if (!impl_->object) return;
  QDBusConnection bus = impl_->bus();
  bus.unregisterObject(kObjectPath);
  bus.unregisterService(impl_->name);
}

bool Mpris::start() {
  QDBusConnection bus = impl_->bus();
  // Refused without a session bus, and refused on a second call while already registered.
  if (!bus.isConnected() || impl_->object) return false;
  impl_->object = std::make_unique<Object>(
      [this](const QDBusMessage& m, const QDBusConnection& c) { return impl_->handle(m, c); });
  // On failure the object is dropped, so the destructor will not try to unregister it.
  if (!bus.registerVirtualObject(kObjectPath, impl_->object.get())) {
    impl_->object.reset();
    return false;
  }
  // A second player on the same bus (another settings folder) takes an
  // instance name, as the interface allows.
  const QString name = QStringLiteral("org.mpris.MediaPlayer2.tunewell");
  // Example: with the plain name taken, a process whose pid is 4321 asks for the same name ending
  // in ".instance4321".
  if (bus.registerService(name))
    impl_->name = name;
  else if (bus.registerService(name + ".instance" + QString::number(getpid())))
    impl_->name = name + ".instance" + QString::number(getpid());
  // Without any bus name, the object path is released again, so a failed start leaves nothing
  // registered.
  if (impl_->name.isEmpty()) {
    bus.unregisterObject(kObjectPath);
    impl_->object.reset();
    return false;
  }
  // Seeding last with the current properties keeps the first poll from announcing every property
  // as changed.
  impl_->last = player_properties(impl_->ui, impl_->state, impl_->ids);
  QObject::connect(&impl_->poll_timer, &QTimer::timeout, [this] { impl_->poll(); });
  impl_->poll_timer.start(kPollMs);
  impl_->after_input.setSingleShot(true);
  QObject::connect(&impl_->after_input, &QTimer::timeout, [this] { impl_->poll(); });
  // Each input restarts the short single-shot timer instead of polling directly.
  impl_->watcher =
      std::make_unique<InputWatcher>([this] { impl_->after_input.start(kAfterInputMs); });
  QCoreApplication::instance()->installEventFilter(impl_->watcher.get());
  // What plays changes often in the background (a track arriving, the queue
  // moving on): the clients hear of it at once rather than at the next poll.
  impl_->listener = impl_->state.core.listen([this] {
    if (impl_->object) impl_->poll();
  });
  return true;
}

// Empty until start has registered a bus name.
std::string Mpris::bus_name() const {
  return impl_->name.toStdString();
}

}  // namespace desktop
