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
// The samples of one long analysis frame, for the cost of a short one.
constexpr double kSpectralFrameSamples = 2048;

size_t power_of_two_near(double n) {
  size_t size = 4;
  while (double(size) * 1.5 < n) size <<= 1;
  return size;
}

}  // namespace

AttackLag::AttackLag(const MonoSignal& signal, const std::vector<Slot>& slots)
    : signal_(signal), fft_(power_of_two_near(kShortWindowSeconds * signal.sample_rate)) {
  for (const Slot& s : slots)
    if (s.chance >= kLikely) times_.push_back({s.strength, s.time});
  std::sort(times_.begin(), times_.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  times_.resize(std::min(times_.size(), std::max(kFewestMeasured, size_t(double(times_.size()) * kMeasuredShare))));
  size_t size = fft_.size();
  hop_ = std::max(1LL, std::llround(kShortHopSeconds * signal.sample_rate));
  window_.resize(size);
  frame_.resize(size);
  magnitude_.resize(size / 2 + 1);
  previous_.resize(size / 2 + 1);
  for (size_t i = 0; i < size; ++i)
    window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(size - 1)));
}

double AttackLag::item_cost() const {
  // Short frames over the searched stretch, each a small transform.
  double frames = (kBefore + kAfter) * signal_.sample_rate / double(hop_);
  return frames * double(fft_.size()) / kSpectralFrameSamples;
}

bool AttackLag::step(size_t items) {
  double rate = signal_.sample_rate;
  long long size = static_cast<long long>(fft_.size());
  long long total = static_cast<long long>(signal_.samples.size());
  for (size_t end = std::min(times_.size(), done_ + items); done_ < end; ++done_) {
    double t = times_[done_].second;
    // Frames are named by their centres.
    long long first = std::llround((t - kBefore) * rate) - size / 2 - hop_;
    long long last = std::llround((t + kAfter) * rate) - size / 2;
    if (first < 0 || last + size > total) continue;
    double best = -1, best_centre = 0;
    bool primed = false;
    for (long long start = first; start <= last; start += hop_) {
      for (long long i = 0; i < size; ++i) frame_[i] = signal_.samples[static_cast<size_t>(start + i)] * window_[i];
      fft_.magnitudes(frame_.data(), magnitude_.data());
      double flux = 0;
      for (size_t k = 0; k < magnitude_.size(); ++k) {
        float level = std::log1p(magnitude_[k]);
        if (primed) flux += std::max(0.0f, level - previous_[k]);
        previous_[k] = level;
      }
      if (primed && flux > best) best = flux, best_centre = (double(start) + double(size) / 2) / rate;
      primed = true;
    }
    if (best > 0) lags_.push_back(best_centre - t);
  }
  return done_ < times_.size();
}

double AttackLag::lag() const {
  std::vector<double> lags = lags_;
  return lags.size() >= kFewestMeasured ? median_of(lags) : kTypicalLag;
}

}  // namespace lajur::analysis
