/*
 * Finds where notes start in a mono signal by spectral flux. Overlapping windows become
 * log-compressed spectra, and the rises of the bins from one hop to the next are summed into one
 * value a hop. A hop whose value is the highest nearby and well above the local mean becomes an
 * onset. Onsets come out in rising time, the order matched_fraction needs for its binary search.
 */
#include "assetgen/music/onsets.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "assetgen/music/dsp.hpp"

namespace lajur::music {
namespace {

constexpr size_t kWindow = 512;
// In samples: at 48 kHz onset times fall on a 2 ms grid, and kPeakRadius spans 16 ms to each side.
constexpr size_t kHop = 96;
// Peaks must stand out of the neighbourhood's mean by this much.
constexpr double kThresholdScale = 1.4;
constexpr int kPeakRadius = 8;
constexpr int kMeanRadius = 30;

// Log-compressed magnitude spectra of every hop, windowed by Hann.
std::vector<std::vector<float>> spectra(const std::vector<float>& mono) {
  std::vector<double> hann(kWindow);
  for (size_t i = 0; i < kWindow; ++i) hann[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / kWindow);
  std::vector<std::vector<float>> frames;
  std::vector<std::complex<double>> buffer(kWindow);
  // Only full windows count: a signal shorter than kWindow gives no frames, and so no onsets.
  for (size_t start = 0; start + kWindow <= mono.size(); start += kHop) {
    for (size_t i = 0; i < kWindow; ++i) buffer[i] = mono[start + i] * hann[i];
    dsp::fft(buffer);
    std::vector<float> magnitudes(kWindow / 2);
    for (size_t k = 0; k < kWindow / 2; ++k)
      magnitudes[k] = static_cast<float>(std::log1p(100.0 * std::abs(buffer[k])));
    frames.push_back(std::move(magnitudes));
  }
  return frames;
}

// Falling bins add nothing, so a note dying away does not hide another's start. The first value
// stays 0, having no frame before it.
std::vector<double> flux(const std::vector<std::vector<float>>& frames) {
  std::vector<double> values(frames.size(), 0.0);
  for (size_t f = 1; f < frames.size(); ++f) {
    double sum = 0;
    for (size_t k = 0; k < frames[f].size(); ++k) sum += std::max(0.0f, frames[f][k] - frames[f - 1][k]);
    values[f] = sum;
  }
  return values;
}

}  // namespace

std::vector<Onset> detect_onsets_with_strength(const std::vector<float>& mono, int sample_rate) {
  auto values = flux(spectra(mono));
  std::vector<Onset> onsets;
  int count = static_cast<int>(values.size());
  for (int f = 1; f < count; ++f) {
    int from = std::max(0, f - kPeakRadius), to = std::min(count - 1, f + kPeakRadius);
    // Skipping zero flux also keeps the mean below above zero for the division. Equal maxima
    // within the radius all pass.
    if (values[f] <= 0 || values[f] < *std::max_element(values.begin() + from, values.begin() + to + 1)) continue;
    int mean_from = std::max(0, f - kMeanRadius), mean_to = std::min(count - 1, f + kMeanRadius);
    double mean = 0;
    for (int g = mean_from; g <= mean_to; ++g) mean += values[g];
    mean /= (mean_to - mean_from + 1);
    if (values[f] < mean * kThresholdScale) continue;
    // A window's time is its centre.
    onsets.push_back({(double(f) * kHop + kWindow / 2.0) / sample_rate, values[f], values[f] / mean});
  }
  return onsets;
}

std::vector<double> detect_onsets(const std::vector<float>& mono, int sample_rate) {
  std::vector<double> times;
  for (const Onset& onset : detect_onsets_with_strength(mono, sample_rate)) times.push_back(onset.time);
  return times;
}

// Needs onsets sorted ascending. One onset may match several times: 1.00 and 1.02 both match an
// onset at 1.01 with tolerance 0.05, giving 1.0.
double matched_fraction(const std::vector<double>& times, const std::vector<double>& onsets, double tolerance) {
  if (times.empty()) return 0.0;
  size_t matched = 0;
  for (double t : times) {
    auto it = std::lower_bound(onsets.begin(), onsets.end(), t - tolerance);
    if (it != onsets.end() && *it <= t + tolerance) ++matched;
  }
  return double(matched) / double(times.size());
}

}  // namespace lajur::music
