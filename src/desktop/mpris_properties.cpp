/*
 * Builds the D-Bus values that the MPRIS root and player interfaces report, and the introspection
 * XML for their object. player_properties reads the playback state once, or takes it already read,
 * and derives the status, the capability flags and the metadata from it. The metadata pulls the
 * track's fields through now_playing and the cover through cover_file_url. TrackIds is the one
 * piece of state, held by the caller so that a track keeps its id across reads. Position is left
 * out of the map and read on its own through position_us.
 */
#include "desktop/mpris_properties.h"

#include <QDBusObjectPath>
#include <QStringList>

#include "desktop/controls.h"
#include "desktop/now_playing.h"
#include "player/lyric_parse.h"
#include "text/gbk.h"

namespace desktop {
namespace {

QString q(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

// The stopped case breaks out to the final return, so stopped and any value outside the three
// cases both read as "Stopped".
QString status_text(Playback p) {
  switch (p) {
    case Playback::playing:
      return QStringLiteral("Playing");
    case Playback::paused:
      return QStringLiteral("Paused");
    case Playback::stopped:
      break;
  }
  return QStringLiteral("Stopped");
}

// The track's whole lyric, its lines without stamps: the same for the whole
// track, so Metadata does not change with every line.
std::string whole_lyric(const shell::ProgramState& state) {
  // The stamped pieces are parsed, their plain text taken and then converted from GBK, since D-Bus
  // strings are UTF-8.
  return text::gbk_to_utf8(player::parse_lyric(state.lyric_pieces.items()).plain_text());
}

QVariantMap metadata(shell::Runtime& ui, const shell::ProgramState& state, TrackIds& ids,
                     Playback status) {
  const core::Core& core = state.core;
  QVariantMap m;
  // While stopped, only the NoTrack path is sent, the trackid MPRIS keeps for no track;
  // now_playing and the lyric are not read at all.
  if (status == Playback::stopped) {
    m["mpris:trackid"] =
        QVariant::fromValue(QDBusObjectPath("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    return m;
  }
  const NowPlaying now = now_playing(ui, core);
  // The id follows the medium, so repeated reads while one file plays give the same path, for
  // example /org/tunewell/track/1 each time.
  m["mpris:trackid"] = QVariant::fromValue(QDBusObjectPath(ids.id_for(now.source)));
  // The length is in microseconds; an unknown or zero length leaves the key out rather than
  // reporting 0.
  if (now.length_us > 0) m["mpris:length"] = QVariant::fromValue(qlonglong(now.length_us));
  if (!now.title.empty()) m["xesam:title"] = q(now.title);
  if (!now.artists.empty()) {
    QStringList artists;
    for (const auto& a : now.artists) artists << q(a);
    m["xesam:artist"] = artists;
  }
  if (!now.album.empty()) m["xesam:album"] = q(now.album);
  // Every text field is added only when non-empty, so a client sees a missing key rather than an
  // empty string.
  if (const std::string lyric = whole_lyric(state); !lyric.empty()) m["xesam:asText"] = q(lyric);
  if (!now.url.empty()) m["xesam:url"] = q(now.url);
  // cover_file_url gives "" for no picture or a failed write, and then artUrl is left out.
  const std::string art = cover_file_url(now.cover);
  if (!art.empty()) m["mpris:artUrl"] = q(art);
  return m;
}

// Like status_text, the list case and any unknown value fall through to "Playlist".
QString loop_text(core::Repeat repeat) {
  switch (repeat) {
    case core::Repeat::none:
      return QStringLiteral("None");
    case core::Repeat::track:
      return QStringLiteral("Track");
    case core::Repeat::list:
      break;
  }
  return QStringLiteral("Playlist");
}

}  // namespace

// A new serial comes with every change of source and also on the first call, even with an empty
// source, so ids start at 1. For the sources a, a, b, a the ids are 1, 1, 2, 3: returning to a
// medium gives a fresh id.
QString TrackIds::id_for(const std::string& source) {
  if (source != source_ || serial_ == 0) {
    source_ = source;
    ++serial_;
  }
  return QStringLiteral("/org/tunewell/track/%1").arg(serial_);
}

// Fixed values that read no state; HasTrackList is false, matching the introspection, which
// declares no TrackList interface.
QVariantMap root_properties() {
  return {
      {"CanQuit", true},
      {"CanRaise", true},
      {"HasTrackList", false},
      {"Identity", QStringLiteral("Tunewell")},
      {"DesktopEntry", QStringLiteral("org.tunewell.tunewell")},
      {"SupportedUriSchemes", QStringList{"file", "http", "https"}},
      {"SupportedMimeTypes", QStringList{"audio/mpeg"}},
  };
}

QVariantMap player_properties(shell::Runtime& ui, const shell::ProgramState& state, TrackIds& ids) {
  // Asks the playback state once and passes it on to the overload below.
  return player_properties(ui, state, ids, playback(ui, state));
}

QVariantMap player_properties(shell::Runtime& ui, const shell::ProgramState& state, TrackIds& ids,
                              Playback now) {
  // The list decides next and previous; play and pause stay possible while something plays or is
  // paused, even with an empty list. Seeking needs a known length and is off while stopped. Rate
  // is pinned at 1.0, with equal minimum and maximum.
  const bool tracks = has_tracks(ui, state);
  return {
      {"PlaybackStatus", status_text(now)},
      {"Rate", 1.0},
      {"MinimumRate", 1.0},
      {"MaximumRate", 1.0},
      {"Metadata", metadata(ui, state, ids, now)},
      {"Volume", volume(ui)},
      {"CanGoNext", tracks},
      {"CanGoPrevious", tracks},
      {"CanPlay", tracks || now != Playback::stopped},
      {"CanPause", tracks || now != Playback::stopped},
      {"CanSeek", now != Playback::stopped && length_seconds(ui) > 0},
      {"CanControl", true},
      {"LoopStatus", loop_text(state.core.repeat())},
      {"Shuffle", state.core.shuffle()},
  };
}

qlonglong position_us(shell::Runtime& ui, const shell::ProgramState& state) {
  // MPRIS positions, like the Seeked signal, are in microseconds, hence the factor of 1000.
  return position_ms(ui, state) * 1000;
}

// Position is declared here as readable though player_properties leaves it out; Rate, Volume,
// LoopStatus and Shuffle are declared writable.
QString introspection() {
  return QStringLiteral(R"(
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg direction="in" name="Offset" type="x"/></method>
    <method name="SetPosition">
      <arg direction="in" name="TrackId" type="o"/>
      <arg direction="in" name="Position" type="x"/>
    </method>
    <method name="OpenUri"><arg direction="in" name="Uri" type="s"/></method>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="readwrite"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="readwrite"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
    <property name="LoopStatus" type="s" access="readwrite"/>
    <property name="Shuffle" type="b" access="readwrite"/>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get">
      <arg direction="in" name="interface_name" type="s"/>
      <arg direction="in" name="property_name" type="s"/>
      <arg direction="out" name="value" type="v"/>
    </method>
    <method name="GetAll">
      <arg direction="in" name="interface_name" type="s"/>
      <arg direction="out" name="properties" type="a{sv}"/>
    </method>
    <method name="Set">
      <arg direction="in" name="interface_name" type="s"/>
      <arg direction="in" name="property_name" type="s"/>
      <arg direction="in" name="value" type="v"/>
    </method>
    <signal name="PropertiesChanged">
      <arg name="interface_name" type="s"/>
      <arg name="changed_properties" type="a{sv}"/>
      <arg name="invalidated_properties" type="as"/>
    </signal>
  </interface>
)");
}

// Puts the doctype and node around introspection() and adds the Introspectable and Peer
// interfaces, giving the full reply for the object path.
QString introspection_document() {
  return QStringLiteral(
             "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
             " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>") +
         introspection() + QStringLiteral(R"(
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg direction="out" name="xml_data" type="s"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Peer">
    <method name="Ping"/>
    <method name="GetMachineId"><arg direction="out" name="machine_uuid" type="s"/></method>
  </interface>
</node>
)");
}

}  // namespace desktop
