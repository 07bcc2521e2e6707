#pragma once
// Which row of a list plays next: the repeat and shuffle modes and the order
// they make. Rows are 0-based; a list's rows are known only by their count.
#include <cstdint>
#include <optional>
#include <vector>

namespace core {

// What happens after the last row: stop, play the list again, or (when a
// track ends) the same track again. The list repeats unless the user chose
// otherwise, as the player always did.
enum class Repeat { none, track, list };

// Why the next row is asked for: a track ended by itself, or the user asked
// for the next or the previous one.
enum class Step { ended, next, previous };

class PlayOrder {
 public:
  Repeat repeat() const { return repeat_; }
  bool shuffle() const { return shuffle_; }
  void set_repeat(Repeat repeat) { repeat_ = repeat; }
  // A new shuffle starts from the row that plays.
  void set_shuffle(bool on);

  // The row to play after `current` (-1: none chosen) of a list of `rows`;
  // nullopt when playing stops here (no rows, or the end without repeat).
  std::optional<int> after(int current, int rows, Step step);

  // The shuffled order's seed, so tests can tell an order in advance.
  void seed(std::uint64_t seed) { rng_ = seed ? seed : 1; }

 private:
  // A new shuffled order of `rows` rows, `first` (when a row) at its start.
  void reshuffle(int rows, int first);
  std::uint64_t random();

  Repeat repeat_ = Repeat::list;
  bool shuffle_ = false;
  std::vector<int> order_;
  std::uint64_t rng_ = 0x9E3779B97F4A7C15ull;
};

}  // namespace core
