#pragma once
// The two MPRIS interfaces' properties as D-Bus values, read from the player.
#include <QString>
#include <QVariantMap>

#include "desktop/controls.h"
#include "shell/runtime.h"

namespace desktop {

inline constexpr char kRootInterface[] = "org.mpris.MediaPlayer2";
inline constexpr char kPlayerInterface[] = "org.mpris.MediaPlayer2.Player";
inline constexpr char kObjectPath[] = "/org/mpris/MediaPlayer2";

// The object path naming the track that plays; a new one for every new medium.
class TrackIds {
 public:
  QString id_for(const std::string& source);

 private:
  std::string source_;
  unsigned long long serial_ = 0;
};

QVariantMap root_properties();
// Position is left out: it changes all the time and is read on demand.
QVariantMap player_properties(shell::Runtime& ui, const shell::ProgramState& state, TrackIds& ids);
// The same with the playback state already read (each read asks the pipeline).
QVariantMap player_properties(shell::Runtime& ui, const shell::ProgramState& state, TrackIds& ids,
                              Playback now);
qlonglong position_us(shell::Runtime& ui, const shell::ProgramState& state);

// The introspection data of both interfaces and the properties interface.
QString introspection();
// The whole answer to Introspect: those, the introspection and peer
// interfaces, in one node.
QString introspection_document();

}  // namespace desktop
