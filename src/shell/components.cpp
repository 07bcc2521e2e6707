// The components of a window: made when the window is built, closed with it.
#include "media/media_player.h"
#include "shell/runtime_impl.h"

namespace shell {

std::shared_ptr<media::MediaPlayer> Runtime::Impl::new_media_player() {
  return std::make_shared<media::MediaPlayer>(make_engine ? make_engine() : nullptr);
}

void Runtime::Impl::create_component(UnitState& u) {
  if (u.tmpl->kind == UnitKind::media_player) u.media_player = new_media_player();
}

media::MediaPlayer& Runtime::media_player(UnitRef unit) {
  UnitState* u = impl_->unit(unit);
  if (u && u->tmpl->kind == UnitKind::media_player) {
    if (!u->media_player) u->media_player = impl_->new_media_player();
    return *u->media_player;
  }
  if (!impl_->spare_media_player) impl_->spare_media_player = impl_->new_media_player();
  return *impl_->spare_media_player;
}

}  // namespace shell
