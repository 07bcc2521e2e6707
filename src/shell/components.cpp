// The components of a window: made when the window is built, closed with it.
#include "shell/media_player.h"
#include "shell/runtime_impl.h"
#include "shell/system_volume.h"

namespace shell {

void Runtime::Impl::create_component(UnitState& u) {
  if (u.tmpl->kind == UnitKind::media_player) u.media_player = std::make_shared<MediaPlayer>();
  if (u.tmpl->kind == UnitKind::system_volume) u.system_volume = std::make_shared<SystemVolume>();
}

MediaPlayer& Runtime::media_player(UnitRef unit) {
  UnitState* u = impl_->unit(unit);
  if (u && u->tmpl->kind == UnitKind::media_player) {
    if (!u->media_player) u->media_player = std::make_shared<MediaPlayer>();
    return *u->media_player;
  }
  if (!impl_->spare_media_player) impl_->spare_media_player = std::make_shared<MediaPlayer>();
  return *impl_->spare_media_player;
}

SystemVolume& Runtime::system_volume(UnitRef unit) {
  UnitState* u = impl_->unit(unit);
  if (u && u->tmpl->kind == UnitKind::system_volume) {
    if (!u->system_volume) u->system_volume = std::make_shared<SystemVolume>();
    return *u->system_volume;
  }
  if (!impl_->spare_system_volume) impl_->spare_system_volume = std::make_shared<SystemVolume>();
  return *impl_->spare_system_volume;
}

}  // namespace shell
