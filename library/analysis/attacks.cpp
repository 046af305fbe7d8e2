#include "library/analysis/attacks.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "library/analysis/curves.hpp"
#include "library/analysis/fft.hpp"

namespace lajur::analysis {
namespace {

// A window of about 12 ms every 1.5 ms, from 20 ms before a slot to 60 ms after.
constexpr double kShortWindowSeconds = 256 / 22050.0;
constexpr double kShortHopSeconds = 32 / 22050.0;
constexpr double kBefore = 0.02, kAfter = 0.06;
// The lag is measured at this share of the likely notes, the strongest, and
// at no fewer than this many; with fewer it is the lag typical of real songs.
constexpr double kMeasuredShare = 0.3;
constexpr size_t kFewestMeasured = 8;
constexpr double kTypicalLag = 0.013;
constexpr double kLikely = 0.5;

size_t power_of_two_near(double n) {
  size_t size = 4;
  while (double(size) * 1.5 < n) size <<= 1;
  return size;
}

}  // namespace

double attack_lag(const MonoSignal& signal, const std::vector<Slot>& slots) {
  std::vector<const Slot*> likely;
  for (const Slot& s : slots)
    if (s.chance >= kLikely) likely.push_back(&s);
  std::sort(likely.begin(), likely.end(), [](const Slot* a, const Slot* b) { return a->strength > b->strength; });
  size_t measured = std::min(likely.size(), std::max(kFewestMeasured, size_t(double(likely.size()) * kMeasuredShare)));
  double rate = signal.sample_rate;
  size_t size = power_of_two_near(kShortWindowSeconds * rate);
  long long hop = std::max(1LL, std::llround(kShortHopSeconds * rate));
  RealFft fft(size);
  std::vector<float> window(size), frame(size), magnitude(size / 2 + 1), previous(size / 2 + 1);
  for (size_t i = 0; i < size; ++i)
    window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(size - 1)));
  long long total = static_cast<long long>(signal.samples.size());
  std::vector<double> lags;
  for (size_t m = 0; m < measured; ++m) {
    double t = likely[m]->time;
    // Frames are named by their centres.
    long long first = std::llround((t - kBefore) * rate) - static_cast<long long>(size / 2) - hop;
    long long last = std::llround((t + kAfter) * rate) - static_cast<long long>(size / 2);
    if (first < 0 || last + static_cast<long long>(size) > total) continue;
    double best = -1, best_centre = 0;
    bool primed = false;
    for (long long start = first; start <= last; start += hop) {
      for (size_t i = 0; i < size; ++i) frame[i] = signal.samples[static_cast<size_t>(start) + i] * window[i];
      fft.magnitudes(frame.data(), magnitude.data());
      double flux = 0;
      for (size_t k = 0; k < magnitude.size(); ++k) {
        float level = std::log1p(magnitude[k]);
        if (primed) flux += std::max(0.0f, level - previous[k]);
        previous[k] = level;
      }
      if (primed && flux > best) best = flux, best_centre = (double(start) + double(size) / 2) / rate;
      primed = true;
    }
    if (best > 0) lags.push_back(best_centre - t);
  }
  return lags.size() >= kFewestMeasured ? median_of(lags) : kTypicalLag;
}

}  // namespace lajur::analysis
