#pragma once
// The tray icon's right-click menu and its hover text, filled by whichever
// parts of the program have something to offer there. The menu is built afresh
// each time it opens, so captions always tell the current state.
#include <functional>
#include <string>
#include <vector>

namespace shell {

class TrayMenu {
 public:
  // One entry; an item without `run` is a separator. `caption` (UTF-8) is
  // asked for each time the menu opens.
  struct Item {
    std::function<std::string()> caption;
    std::function<void()> run;
  };

  // Items stand in the order of adding; `group` orders the parts that add them
  // (lower first, e.g. the window items before Quit).
  void add(int group, Item item);
  void add_separator(int group);
  // The items in menu order.
  std::vector<Item> items() const;

  // The hover text (UTF-8); empty leaves the tip the window gave its tray icon.
  void set_tip(std::string tip);
  const std::string& tip() const { return tip_; }
  // Called by the runtime whenever the hover text changes.
  void on_tip_changed(std::function<void(const std::string&)> f) { tip_changed_ = std::move(f); }

 private:
  std::vector<std::pair<int, Item>> items_;
  std::string tip_;
  std::function<void(const std::string&)> tip_changed_;
};

}  // namespace shell
