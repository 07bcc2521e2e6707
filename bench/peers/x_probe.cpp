// Times what a user sees on an X display, from outside the program measured.
// Every time printed is CLOCK_MONOTONIC in nanoseconds, the clock Python's
// time.monotonic_ns() reads, so a driving script can line them up with its own.
//
//   x_probe map REGEX            prints "ready", then "mapped NS ID" when a
//                                top-level window at least 200x100 whose name
//                                matches REGEX is mapped
//   x_probe key KEY              sends KEY (a keysym name); prints "sent NS"
//   x_probe key-change KEY X Y W H
//                                sends KEY and prints "sent NS changed NS" when
//                                the screen area X,Y,W,H first differs
//   x_probe click X Y COUNT      COUNT clicks of the left button at X,Y (two make
//                                a double-click); prints "pressed NS" for the last
//   x_probe click-resize ID X Y  clicks at X,Y and prints "pressed NS resized NS"
//                                when window ID (decimal) first takes a new width
//   x_probe filled X Y W H       prints "filled NS" when the screen area X,Y,W,H
//                                first holds more than one colour (ink on it)
//   x_probe key-file KEY PATH SIZE
//                                sends KEY and prints "sent NS arrived NS" when
//                                the file PATH holds SIZE bytes; waits on the
//                                folder's inotify events, so the wait itself
//                                takes no processor time from what is timed
//   x_probe click-filled CX CY X Y W H
//                                clicks at CX,CY, then waits until the area has
//                                ink and differs from what it showed before
//   x_probe damage ID SECONDS    prints "frames N" for the repaints of window ID
//                                (decimal) the X server reports over SECONDS:
//                                each DAMAGE notice, taken back at once, is one
//
// Each waits at most 60 s and exits 1 on a time-out or a bad argument.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <sys/inotify.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kLimit = std::chrono::seconds(60);

long long now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

std::string window_name(Display* d, Window w) {
  const Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(d, w, net_name, 0, 1024, False, utf8, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    name.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  if (name.empty()) {
    char* plain = nullptr;
    if (XFetchName(d, w, &plain) && plain) {
      name = plain;
      XFree(plain);
    }
  }
  return name;
}

// Waits for the next event until the deadline; false on a time-out.
bool next_event(Display* d, XEvent& ev, Clock::time_point deadline) {
  while (!XPending(d)) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return false;
    const int fd = ConnectionNumber(d);
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(fd, &fds);
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
    timeval tv{static_cast<time_t>(us / 1000000), static_cast<suseconds_t>(us % 1000000)};
    select(fd + 1, &fds, nullptr, nullptr, &tv);
  }
  XNextEvent(d, &ev);
  return true;
}

int watch_map(Display* d, const char* pattern) {
  const std::regex wanted(pattern, std::regex::extended);
  const Window root = DefaultRootWindow(d);
  XSelectInput(d, root, SubstructureNotifyMask);
  XSync(d, False);
  std::printf("ready\n");
  std::fflush(stdout);
  const auto deadline = Clock::now() + kLimit;
  XEvent ev;
  while (next_event(d, ev, deadline)) {
    if (ev.type != MapNotify) continue;
    const long long at = now_ns();
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(d, ev.xmap.window, &attrs)) continue;
    if (attrs.width < 200 || attrs.height < 100) continue;
    if (!std::regex_search(window_name(d, ev.xmap.window), wanted)) continue;
    std::printf("mapped %lld %lu\n", at, ev.xmap.window);
    return 0;
  }
  std::fprintf(stderr, "x_probe: no window matching %s was mapped\n", pattern);
  return 1;
}

void send_key(Display* d, KeyCode code) {
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  XFlush(d);
}

KeyCode key_code(Display* d, const char* name) {
  const KeySym sym = XStringToKeysym(name);
  return sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
}

// The pixels of a screen area, as one byte string.
std::string grab(Display* d, int x, int y, int w, int h) {
  XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (!image) return {};
  std::string bytes(image->data, static_cast<std::size_t>(image->bytes_per_line) * h);
  XDestroyImage(image);
  return bytes;
}

int key_change(Display* d, const char* key, int x, int y, int w, int h) {
  const KeyCode code = key_code(d, key);
  const std::string before = grab(d, x, y, w, h);
  if (!code || before.empty()) return 1;
  const long long sent = now_ns();
  send_key(d, code);
  const auto deadline = Clock::now() + kLimit;
  while (Clock::now() < deadline) {
    if (grab(d, x, y, w, h) != before) {
      std::printf("sent %lld changed %lld\n", sent, now_ns());
      return 0;
    }
    // Leave the cores to the program and the X server between looks.
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  std::fprintf(stderr, "x_probe: the area did not change\n");
  return 1;
}

bool has_ink(const std::string& pixels) {
  if (pixels.size() < 4) return false;
  for (std::size_t i = 4; i + 4 <= pixels.size(); i += 4)
    if (pixels.compare(i, 3, pixels, 0, 3) != 0) return true;
  return false;
}

int wait_filled(Display* d, int x, int y, int w, int h, const std::string& before = {}) {
  const auto deadline = Clock::now() + kLimit;
  while (Clock::now() < deadline) {
    const std::string now = grab(d, x, y, w, h);
    if (has_ink(now) && now != before) {
      std::printf("filled %lld\n", now_ns());
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  std::fprintf(stderr, "x_probe: the area stayed blank\n");
  return 1;
}

int click(Display* d, int x, int y, int count) {
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  XSync(d, False);
  long long pressed = 0;
  for (int i = 0; i < count; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(60));
    pressed = now_ns();
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
  }
  XSync(d, False);
  std::printf("pressed %lld\n", pressed);
  return 0;
}

int click_resize(Display* d, Window window, int x, int y) {
  XWindowAttributes attrs;
  if (!XGetWindowAttributes(d, window, &attrs)) return 1;
  const int before = attrs.width;
  XSelectInput(d, window, StructureNotifyMask);
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  XSync(d, False);
  const long long pressed = now_ns();
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XFlush(d);
  const auto deadline = Clock::now() + kLimit;
  XEvent ev;
  while (next_event(d, ev, deadline)) {
    if (ev.type != ConfigureNotify || ev.xconfigure.window != window) continue;
    if (ev.xconfigure.width == before) continue;
    std::printf("pressed %lld resized %lld\n", pressed, now_ns());
    return 0;
  }
  std::fprintf(stderr, "x_probe: the window kept its width\n");
  return 1;
}

bool has_size(const std::string& path, long long size) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == size;
}

int key_file(Display* d, const char* key, const std::string& path, long long size) {
  const KeyCode code = key_code(d, key);
  const std::size_t slash = path.rfind('/');
  if (!code || slash == std::string::npos) return 2;
  const int fd = inotify_init1(IN_CLOEXEC);
  // A file arrives by a rename into the folder, or by a write that ends.
  if (fd < 0 || inotify_add_watch(fd, path.substr(0, slash).c_str(),
                                  IN_MOVED_TO | IN_CLOSE_WRITE | IN_CREATE) < 0)
    return 1;
  const long long sent = now_ns();
  send_key(d, code);
  const auto deadline = Clock::now() + kLimit;
  alignas(inotify_event) char events[4096];
  while (!has_size(path, size)) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) {
      std::fprintf(stderr, "x_probe: %s did not arrive\n", path.c_str());
      return 1;
    }
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(fd, &fds);
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
    timeval tv{static_cast<time_t>(us / 1000000), static_cast<suseconds_t>(us % 1000000)};
    if (select(fd + 1, &fds, nullptr, nullptr, &tv) > 0 && read(fd, events, sizeof events) < 0)
      return 1;
  }
  const long long arrived = now_ns();
  close(fd);
  std::printf("sent %lld arrived %lld\n", sent, arrived);
  return 0;
}

// Counts the repaints of `window` for `seconds`: the window's damage is
// reported once when it stops being empty and taken back at once, so each
// frame the program draws is one notice.
int count_repaints(Display* d, Window window, double seconds) {
  int event_base = 0, error_base = 0;
  if (!XDamageQueryExtension(d, &event_base, &error_base)) {
    std::fprintf(stderr, "x_probe: the display has no DAMAGE extension\n");
    return 1;
  }
  const Damage damage = XDamageCreate(d, window, XDamageReportNonEmpty);
  XSync(d, False);
  long frames = 0;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type != event_base + XDamageNotify) continue;
      ++frames;
      XDamageSubtract(d, damage, None, None);
    }
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(ConnectionNumber(d), &fds);
    timeval wait{0, 5000};
    select(ConnectionNumber(d) + 1, &fds, nullptr, nullptr, &wait);
  }
  XDamageDestroy(d, damage);
  std::printf("frames %ld\n", frames);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "x_probe: cannot open the display\n");
    return 1;
  }
  const std::string cmd = argc > 1 ? argv[1] : "";
  int rc = 2;
  if (cmd == "map" && argc == 3) {
    rc = watch_map(d, argv[2]);
  } else if (cmd == "key" && argc == 3) {
    const KeyCode code = key_code(d, argv[2]);
    if (code) {
      const long long sent = now_ns();
      send_key(d, code);
      XSync(d, False);
      std::printf("sent %lld\n", sent);
      rc = 0;
    }
  } else if (cmd == "key-change" && argc == 7) {
    rc = key_change(d, argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                    std::atoi(argv[6]));
  } else if (cmd == "key-file" && argc == 5) {
    rc = key_file(d, argv[2], argv[3], std::atoll(argv[4]));
  } else if (cmd == "filled" && argc == 6) {
    rc = wait_filled(d, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                     std::atoi(argv[5]));
  } else if (cmd == "click-filled" && argc == 8) {
    const int x = std::atoi(argv[4]), y = std::atoi(argv[5]);
    const int w = std::atoi(argv[6]), h = std::atoi(argv[7]);
    const std::string before = grab(d, x, y, w, h);
    rc = click(d, std::atoi(argv[2]), std::atoi(argv[3]), 1);
    if (rc == 0) rc = wait_filled(d, x, y, w, h, before);
  } else if (cmd == "damage" && argc == 4) {
    rc = count_repaints(d, std::strtoul(argv[2], nullptr, 10), std::atof(argv[3]));
  } else if (cmd == "click" && argc == 5) {
    rc = click(d, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
  } else if (cmd == "click-resize" && argc == 5) {
    rc =
        click_resize(d, std::strtoul(argv[2], nullptr, 10), std::atoi(argv[3]), std::atoi(argv[4]));
  }
  if (rc == 2) std::fprintf(stderr, "usage: see the comment at the top of x_probe.cpp\n");
  XCloseDisplay(d);
  return rc;
}
