// paste_text: the tests own the X clipboard themselves, as a copying program
// would: an unmapped window on a connection of their own, served on a thread
// for as long as the tests run. Serving it here tells exactly when a paste
// has taken the text, so nothing waits a fixed time. The owner stays after
// that, as a copying program does: Qt's paste came out empty now and then
// when it left the moment the text was handed over.
#include <poll.h>
#include <xcb/xcb.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "desktop.h"

namespace e2e {
namespace {

constexpr xcb_atom_t kNone = XCB_ATOM_NONE;

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

class ClipboardOwner {
 public:
  ClipboardOwner() : c_(xcb_connect(nullptr, nullptr), &xcb_disconnect) {
    if (xcb_connection_has_error(c_.get())) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_.get())).data;
    clipboard_ = intern("CLIPBOARD");
    targets_ = intern("TARGETS");
    utf8_ = intern("UTF8_STRING");
    plain_utf8_ = intern("text/plain;charset=utf-8");
    if (!screen || !clipboard_ || !targets_ || !utf8_ || !plain_utf8_) return;
    window_ = xcb_generate_id(c_.get());
    xcb_create_window(c_.get(), XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_flush(c_.get());
    server_ = std::jthread([this](std::stop_token stop) { serve(stop); });
  }

  // Owns the clipboard with `text`; false when the display refuses.
  bool offer(const std::string& text) {
    if (!server_.joinable()) return false;
    {
      const std::lock_guard lock(mutex_);
      text_ = text;
      taken_ = false;
    }
    xcb_set_selection_owner(c_.get(), window_, clipboard_, XCB_CURRENT_TIME);
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c_.get(), xcb_get_selection_owner(c_.get(), clipboard_),
                                      nullptr),
        &std::free);
    return owner && owner->owner == window_;
  }

  // Waits until a program has taken the text offered last.
  bool wait_taken(Millis limit) {
    std::unique_lock lock(mutex_);
    return taken_changed_.wait_for(lock, limit, [this] { return taken_; });
  }

 private:
  xcb_atom_t intern(const char* name) {
    const auto cookie =
        xcb_intern_atom(c_.get(), 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c_.get(), cookie, nullptr),
                                               &std::free);
    return reply ? reply->atom : kNone;
  }

  void serve(const std::stop_token& stop) {
    while (!stop.stop_requested() && !xcb_connection_has_error(c_.get())) {
      const Reply<xcb_generic_event_t> event(xcb_poll_for_event(c_.get()), &std::free);
      if (!event) {
        pollfd fd{xcb_get_file_descriptor(c_.get()), POLLIN, 0};
        poll(&fd, 1, 50);
        continue;
      }
      if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST)
        answer(*reinterpret_cast<const xcb_selection_request_event_t*>(event.get()));
    }
  }

  void answer(const xcb_selection_request_event_t& r) {
    // Clients from before ICCCM 2 name no property: the target's name is used.
    const xcb_atom_t property = r.property == kNone ? r.target : r.property;
    bool served = false;
    if (r.selection == clipboard_ && r.target == targets_) {
      const xcb_atom_t offered[] = {targets_, utf8_, plain_utf8_};
      xcb_change_property(c_.get(), XCB_PROP_MODE_REPLACE, r.requestor, property, XCB_ATOM_ATOM, 32,
                          3, offered);
      served = true;
    } else if (r.selection == clipboard_ && (r.target == utf8_ || r.target == plain_utf8_)) {
      const std::lock_guard lock(mutex_);
      xcb_change_property(c_.get(), XCB_PROP_MODE_REPLACE, r.requestor, property, r.target, 8,
                          static_cast<std::uint32_t>(text_.size()), text_.data());
      served = true;
    }
    // The server sends on 32 bytes of whatever event it is handed.
    union {
      xcb_selection_notify_event_t event;
      char bytes[32];
    } notify{};
    notify.event.response_type = XCB_SELECTION_NOTIFY;
    notify.event.time = r.time;
    notify.event.requestor = r.requestor;
    notify.event.selection = r.selection;
    notify.event.target = r.target;
    notify.event.property = served ? property : kNone;
    xcb_send_event(c_.get(), 0, r.requestor, XCB_EVENT_MASK_NO_EVENT, notify.bytes);
    xcb_flush(c_.get());
    if (served && r.target != targets_) {
      const std::lock_guard lock(mutex_);
      taken_ = true;
      taken_changed_.notify_all();
    }
  }

  std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c_;
  xcb_atom_t clipboard_ = kNone;
  xcb_atom_t targets_ = kNone;
  xcb_atom_t utf8_ = kNone;
  xcb_atom_t plain_utf8_ = kNone;
  xcb_window_t window_ = 0;
  std::mutex mutex_;
  std::condition_variable taken_changed_;
  std::string text_;
  bool taken_ = false;
  std::jthread server_;  // last: stopped and joined before the rest goes
};

}  // namespace

bool paste_text(const std::string& text, Millis limit) {
  // One property carries it all (no incremental transfer).
  if (text.size() > 65536) return false;
  // The display of the first paste (DISPLAY), kept for the whole run.
  static ClipboardOwner owner;
  if (!owner.offer(text)) return false;
  press_keys("ctrl+v");
  return owner.wait_taken(limit);
}

}  // namespace e2e
