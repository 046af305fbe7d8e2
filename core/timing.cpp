/*
 * Turns the raw hit offsets of one play into the figures of the result room. summarise counts the
 * hits and bins them, then has steady_offsets drop outliers and work out mean and spread.
 * offset_worth_applying reads only that steady part to decide whether the calibration should move.
 * Nothing is kept between calls.
 */
#include "core/timing.hpp"

#include <algorithm>
#include <cmath>

namespace lajur::core {

namespace {

// A play says the calibration is off when its hits agree on an offset this
// far from zero, no more spread than this, over at least this many hits.
constexpr double kWorthApplyingMs = 10, kSmallSpreadMs = 25;
constexpr size_t kEnoughHits = 20;
constexpr double kOutlierSpreads = 3;

// Takes a copy because nth_element reorders it, and needs at least one value. For {4, 1, 3, 2} the
// upper middle is 3 and the largest value before it is 2, giving 2.5.
double median(std::vector<double> v) {
  const size_t mid = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(mid), v.end());
  const double upper = v[mid];
  if (v.size() % 2 == 1) return upper;
  return (upper + *std::max_element(v.begin(), v.begin() + static_cast<long>(mid))) / 2;
}

}  // namespace

std::vector<double> TimingRecord::offsets_ms() const {
  std::vector<double> v;
  v.reserve(hits.size());
  for (const TimedHit& h : hits) v.push_back(h.offset_ms);
  return v;
}

// The finite test comes first because clamp would let a NaN through.
double clamp_offset(double ms) { return std::isfinite(ms) ? std::clamp(ms, -kMostOffsetMs, kMostOffsetMs) : 0; }

bool on_time(double offset_ms) { return std::fabs(offset_ms) <= kMsPerFrame + 1e-9; }

SteadyOffsets steady_offsets(const std::vector<double>& offsets_ms) {
  SteadyOffsets s;
  if (offsets_ms.empty()) return s;
  const double centre = median(offsets_ms);
  std::vector<double> distance;
  distance.reserve(offsets_ms.size());
  for (double o : offsets_ms) distance.push_back(std::fabs(o - centre));
  // The median distance, scaled to stand for a standard deviation.
  const double reach = std::max(kMsPerFrame, kOutlierSpreads * 1.4826 * median(distance));
  // At least one offset is always within reach, so the divisions by s.kept have a divisor. For {0,
  // 2, 4, 200} the centre is 3 and the reach one frame, so 200 is dropped and the mean is 2.
  auto kept = [&](double o) { return std::fabs(o - centre) <= reach; };
  double sum = 0;
  for (double o : offsets_ms) {
    if (!kept(o)) continue;
    ++s.kept;
    sum += o;
  }
  s.dropped = offsets_ms.size() - s.kept;
  s.mean_ms = sum / static_cast<double>(s.kept);
  double squares = 0;
  for (double o : offsets_ms)
    if (kept(o)) squares += (o - s.mean_ms) * (o - s.mean_ms);
  s.spread_ms = std::sqrt(squares / static_cast<double>(s.kept));
  return s;
}

TimingSummary summarise(const TimingRecord& r) {
  TimingSummary s;
  s.hits = static_cast<int>(r.hits.size());
  s.notes_passed = s.hits + r.missed + r.removed + r.passed_unhit;
  if (s.notes_passed > 0) s.accuracy = static_cast<double>(s.hits) / s.notes_passed;
  constexpr int kMiddle = TimingSummary::kHistogramBins / 2;
  const std::vector<double> offsets = r.offsets_ms();
  for (double o : offsets) {
    if (on_time(o)) ++s.on_time;
    else if (o < 0) ++s.early;
    else ++s.late;
    // An offset of -20 ms is -1.2 frames, rounds to -1 and lands in bin 3 of 0 to 8. The inner
    // clamp bounds the value before it becomes an int.
    const int bin = kMiddle + static_cast<int>(std::lround(std::clamp(o / kMsPerFrame, -100.0, 100.0)));
    ++s.histogram[static_cast<size_t>(std::clamp(bin, 0, TimingSummary::kHistogramBins - 1))];
  }
  s.steady = steady_offsets(offsets);
  return s;
}

double offset_worth_applying(const TimingSummary& s) {
  const SteadyOffsets& o = s.steady;
  // Only kept hits count towards the minimum, so 22 hits with 3 dropped give 0.
  if (o.kept < kEnoughHits || o.spread_ms > kSmallSpreadMs || std::fabs(o.mean_ms) < kWorthApplyingMs) return 0;
  return o.mean_ms;
}

}  // namespace lajur::core
