#pragma once
// Stands in for the user at a popup menu: notes the captions of the next menu
// the runtime pops up and dismisses it, as pressing Escape would. The popup
// shows without waiting for the choice; the watch polls from a timer.
#include <memory>
#include <string>
#include <vector>

namespace catalogue_test {

class PopupWatch {
 public:
  PopupWatch();
  ~PopupWatch();
  PopupWatch(const PopupWatch&) = delete;
  PopupWatch& operator=(const PopupWatch&) = delete;

  bool seen() const;
  // The captions of the items shown (UTF-8), separators left out, in order.
  std::vector<std::string> captions() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace catalogue_test
