/*
 * Keeps the tempo changes in a list where each entry also carries the seconds elapsed at its tick.
 * set() only appends; finish() sorts, drops duplicates and sums the seconds, and seconds() then
 * needs one binary search and one step from the entry it finds.
 */
#include "library/tempo_map.hpp"

#include <algorithm>

namespace lajur::library {

namespace {
constexpr double kDefaultUsPerQuarter = 500000;  // 120 beats per minute
}

TempoMap::TempoMap(double ticks_per_quarter) : ticks_per_quarter_(ticks_per_quarter) {}

void TempoMap::set(std::int64_t tick, double us_per_quarter) { changes_.push_back({tick, us_per_quarter, 0}); }

void TempoMap::finish() {
  // Of several changes at one tick the last one read holds.
  std::stable_sort(changes_.begin(), changes_.end(), [](const Change& a, const Change& b) { return a.tick < b.tick; });
  std::vector<Change> kept;
  for (const Change& c : changes_) {
    if (!kept.empty() && kept.back().tick == c.tick) kept.back() = c;
    else kept.push_back(c);
  }
  if (kept.empty() || kept.front().tick > 0) kept.insert(kept.begin(), {0, kDefaultUsPerQuarter, 0});
  for (size_t i = 1; i < kept.size(); ++i) {
    const Change& before = kept[i - 1];
    // At 480 ticks per quarter and 500000 us, 960 ticks add 960 * 500000 / 1e6 / 480 = 1 second.
    kept[i].seconds =
        before.seconds + double(kept[i].tick - before.tick) * before.us_per_quarter / 1e6 / ticks_per_quarter_;
  }
  changes_ = std::move(kept);
}

double TempoMap::seconds(std::int64_t tick) const {
  if (changes_.empty()) return double(tick) * kDefaultUsPerQuarter / 1e6 / ticks_per_quarter_;
  auto it = std::upper_bound(changes_.begin(), changes_.end(), tick,
                             [](std::int64_t t, const Change& c) { return t < c.tick; });
  // A tick before the first change has no entry behind it and is measured backwards from the first
  // one.
  const Change& c = *(it == changes_.begin() ? it : it - 1);
  return c.seconds + double(tick - c.tick) * c.us_per_quarter / 1e6 / ticks_per_quarter_;
}

}  // namespace lajur::library
