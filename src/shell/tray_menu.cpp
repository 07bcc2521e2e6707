#include "shell/tray_menu.h"

#include <algorithm>

namespace shell {

void TrayMenu::add(int group, Item item) {
  items_.emplace_back(group, std::move(item));
  std::stable_sort(items_.begin(), items_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

void TrayMenu::add_separator(int group) {
  add(group, Item{});
}

std::vector<TrayMenu::Item> TrayMenu::items() const {
  std::vector<Item> out;
  for (const auto& [group, item] : items_) out.push_back(item);
  return out;
}

void TrayMenu::set_tip(std::string tip) {
  if (tip == tip_) return;
  tip_ = std::move(tip);
  if (tip_changed_) tip_changed_(tip_);
}

}  // namespace shell
