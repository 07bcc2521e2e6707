#pragma once
// A list of texts indexed from 1, as the program's lists are. An index outside
// 1..size() is the runtime error of the program (box, then exit code -1).
#include <string>
#include <vector>

namespace shell {

class TextList {
 public:
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  void append(std::string text) { items_.push_back(std::move(text)); }
  void clear() { items_.clear(); }
  // Removes the text at 1-based `index`; outside the range nothing happens.
  void erase(long long index) {
    if (index >= 1 && index <= static_cast<long long>(items_.size()))
      items_.erase(items_.begin() + (index - 1));
  }
  // 1-based access; a bad index never returns.
  const std::string& at(long long index) const;
  std::string& at(long long index);
  const std::vector<std::string>& items() const { return items_; }
  void assign(std::vector<std::string> items) { items_ = std::move(items); }

 private:
  std::vector<std::string> items_;
};

}  // namespace shell
