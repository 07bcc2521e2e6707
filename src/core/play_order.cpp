#include "core/play_order.h"

#include <algorithm>
#include <numeric>

namespace core {

void PlayOrder::set_shuffle(bool on) {
  shuffle_ = on;
  order_.clear();
}

std::uint64_t PlayOrder::random() {
  // xorshift64*: no need for more, and no global state shared with anyone.
  rng_ ^= rng_ >> 12;
  rng_ ^= rng_ << 25;
  rng_ ^= rng_ >> 27;
  return rng_ * 0x2545F4914F6CDD1Dull;
}

void PlayOrder::reshuffle(int rows, int first) {
  order_.resize(static_cast<std::size_t>(rows));
  std::iota(order_.begin(), order_.end(), 0);
  for (std::size_t i = order_.size(); i > 1; --i) std::swap(order_[i - 1], order_[random() % i]);
  if (first >= 0 && first < rows)
    std::swap(order_[0], *std::find(order_.begin(), order_.end(), first));
}

std::optional<int> PlayOrder::after(int current, int rows, Step step) {
  if (rows <= 0) return std::nullopt;
  if (current >= rows) current = -1;
  if (step == Step::ended && repeat_ == Repeat::track && current >= 0) return current;
  const bool wraps = repeat_ != Repeat::none;

  if (!shuffle_) {
    if (step == Step::previous) {
      if (current > 0) return current - 1;
      // Before the first: the last when the list repeats, else the first again.
      return wraps || current < 0 ? rows - 1 : 0;
    }
    if (current + 1 < rows) return current + 1;
    return wraps ? std::optional<int>(0) : std::nullopt;
  }

  // A list that changed size, or a row outside the order, starts a new order
  // from the row that plays.
  auto at = std::find(order_.begin(), order_.end(), current);
  if (order_.size() != static_cast<std::size_t>(rows) || at == order_.end()) {
    reshuffle(rows, current);
    at = std::find(order_.begin(), order_.end(), current);
    if (current < 0) return order_.front();
  }
  const std::size_t i = static_cast<std::size_t>(at - order_.begin());
  if (step == Step::previous) {
    if (i > 0) return order_[i - 1];
    return wraps ? order_.back() : order_.front();
  }
  if (i + 1 < order_.size()) return order_[i + 1];
  if (!wraps) return std::nullopt;
  // The list again in a new order, not starting with the row just played.
  reshuffle(rows, -1);
  if (rows > 1 && order_.front() == current) std::swap(order_.front(), order_.back());
  return order_.front();
}

}  // namespace core
