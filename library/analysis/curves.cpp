/*
 * Averages, spreads, peaks and medians over plain vectors; empty input gives zero or an empty
 * curve, so callers need no check first.
 */
#include "library/analysis/curves.hpp"

#include <algorithm>
#include <cmath>

namespace lajur::analysis {

// Slides one running sum along the curve, so a wide window costs no more per point. An even width
// leans back: width 4 covers i - 2 to i + 1.
std::vector<float> moving_average(const std::vector<float>& curve, size_t width) {
  size_t n = curve.size();
  std::vector<float> out(n);
  if (n == 0) return out;
  width = std::max<size_t>(1, width);
  long long before = static_cast<long long>(width / 2), after = static_cast<long long>(width) - 1 - before;
  auto mirrored = [&](long long i) {
    // Mirroring repeats the end sample: -1 reads 0 and n reads n - 1. The modulo keeps windows
    // wider than the curve in range.
    long long period = 2 * static_cast<long long>(n);
    i %= period;
    if (i < 0) i += period;
    return curve[static_cast<size_t>(i < static_cast<long long>(n) ? i : period - 1 - i)];
  };
  double sum = 0;
  for (long long i = -before; i <= after; ++i) sum += mirrored(i);
  for (size_t i = 0; i < n; ++i) {
    out[i] = static_cast<float>(sum / double(width));
    long long at = static_cast<long long>(i);
    sum += mirrored(at + after + 1) - mirrored(at - before);
  }
  return out;
}

double mean_of(const std::vector<float>& curve) {
  if (curve.empty()) return 0.0;
  double sum = 0;
  for (float v : curve) sum += v;
  return sum / double(curve.size());
}

double deviation_of(const std::vector<float>& curve) {
  if (curve.empty()) return 0.0;
  double mean = mean_of(curve), sum = 0;
  for (float v : curve) sum += (v - mean) * (v - mean);
  return std::sqrt(sum / double(curve.size()));
}

float peak_near(const std::vector<float>& curve, long long at, int radius) {
  long long n = static_cast<long long>(curve.size());
  // Starting from 0 makes a window wholly off the curve give 0.
  float best = 0;
  for (long long i = std::max(0LL, at - radius); i <= std::min(n - 1, at + radius); ++i)
    best = std::max(best, curve[i]);
  return best;
}

double median_of(std::vector<double>& values) {
  if (values.empty()) return 0.0;
  // An even count takes the upper middle: {1, 2, 3, 4} gives 3.
  size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<long long>(middle), values.end());
  return values[middle];
}

}  // namespace lajur::analysis
