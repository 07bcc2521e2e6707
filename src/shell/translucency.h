#pragma once
// Inside the shell only: whether the desktop blends windows by their alpha.
// Where it does, a window can be truly translucent; where it does not (X11
// with no compositing manager), see-through parts need an X shape instead.
namespace shell {

// True on Wayland, and on X11 while a compositing manager owns the
// _NET_WM_CM_S selection of the screen. False on every other platform.
bool desktop_blends_windows();

}  // namespace shell
