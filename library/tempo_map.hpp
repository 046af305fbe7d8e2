// Ticks to seconds through a song's tempo changes, for both chart formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lajur::library {

class TempoMap {
 public:
  // Ticks per quarter note; the tempo is 120 beats per minute until changed.
  explicit TempoMap(double ticks_per_quarter);
  // A tempo from `tick` on. Changes may come in any order.
  void set(std::int64_t tick, double microseconds_per_quarter);
  // Call once every change is in, before seconds().
  void finish();
  double seconds(std::int64_t tick) const;
  size_t changes() const { return changes_.size(); }

 private:
  struct Change {
    std::int64_t tick;
    double us_per_quarter;
    double seconds;  // at `tick`
  };
  double ticks_per_quarter_;
  std::vector<Change> changes_;
};

}  // namespace lajur::library
