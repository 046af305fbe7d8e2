/*
 * Does all the work that depends on the sample rate once, in the constructor: window, hop, filter
 * banks and curves at full length. Each step then takes frames in order through window, FFT and
 * banks and writes them at their own index. Flux compares a frame with the one before it, so
 * frames cannot be skipped or reordered, and the curves are whole only once step returns false.
 */
#include "library/analysis/spectrum.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lajur::analysis {
namespace {

// About 93 ms windows every 5.8 ms at 22 kHz: long enough to tell the
// pitches of a low guitar apart, short steps for exact onset times.
constexpr double kWindowSeconds = 2048 / 22050.0;
constexpr double kHopSeconds = 128 / 22050.0;
constexpr int kFluxBands = 48;
constexpr double kFluxLowHz = 30.0, kFluxHighHz = 11000.0;
constexpr double kMidLowHz = 150.0, kMidHighHz = 2000.0;

// Stops at the first power whose one and a half times reaches n: at 48 kHz the wanted 4458 samples
// give 4096, since 2048 * 1.5 = 3072 falls short and 4096 * 1.5 = 6144 does not.
size_t power_of_two_near(double n) {
  size_t size = 4;
  while (double(size) * 1.5 < n) size <<= 1;
  return size;
}

}  // namespace

// Triangular bands between consecutive edges, each weighing its bins to a sum of one.
struct SpectralPass::Bank {
  struct Tap {
    int bin;
    float weight;
  };
  std::vector<std::vector<Tap>> bands;

  Bank(const std::vector<double>& edges, double bin_hz, size_t bins) {
    for (size_t b = 0; b + 2 < edges.size(); ++b) {
      double lo = edges[b], centre = edges[b + 1], hi = edges[b + 2];
      std::vector<Tap> taps;
      double sum = 0;
      for (size_t k = 0; k < bins; ++k) {
        double f = double(k) * bin_hz;
        double w = std::min((f - lo) / (centre - lo), (hi - f) / (hi - centre));
        if (w <= 0) continue;
        taps.push_back({static_cast<int>(k), static_cast<float>(w)});
        sum += w;
      }
      // A low band can fall between two bins: at 22050 Hz the second flux band runs from 33.8 to
      // 43.0 Hz, the bins lie at 32.3 and 43.1. It then reads the bin nearest its centre, which
      // also keeps the division by the sum below from being by zero.
      if (taps.empty()) {
        int nearest = static_cast<int>(std::min<double>(double(bins - 1), std::round(centre / bin_hz)));
        taps.push_back({nearest, 1.0f});
        sum = 1;
      }
      for (Tap& tap : taps) tap.weight = static_cast<float>(tap.weight / sum);
      bands.push_back(std::move(taps));
    }
  }

  void apply(const float* magnitude, float* out) const {
    for (size_t b = 0; b < bands.size(); ++b) {
      float sum = 0;
      for (const Tap& tap : bands[b]) sum += tap.weight * magnitude[tap.bin];
      out[b] = std::log1p(sum);
    }
  }
};

SpectralPass::SpectralPass(const MonoSignal& signal) : signal_(signal) {
  double rate = signal.sample_rate;
  size_ = power_of_two_near(kWindowSeconds * rate);
  hop_ = std::max<size_t>(1, static_cast<size_t>(std::lround(kHopSeconds * rate)));
  // Only whole windows count, so a signal shorter than one has no frames and step returns false at
  // once.
  total_ = signal.samples.size() >= size_ ? 1 + (signal.samples.size() - size_) / hop_ : 0;
  fft_ = std::make_unique<RealFft>(size_);
  window_.resize(size_);
  for (size_t i = 0; i < size_; ++i)
    window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(size_ - 1)));
  buffer_.resize(size_);
  size_t bins = size_ / 2 + 1;
  magnitude_.resize(bins);
  double bin_hz = rate / double(size_);

  double top = std::min(kFluxHighHz, 0.49 * rate);
  std::vector<double> edges(kFluxBands + 2);
  for (int i = 0; i < kFluxBands + 2; ++i)
    edges[i] = kFluxLowHz * std::pow(top / kFluxLowHz, i / double(kFluxBands + 1));
  bands_ = std::make_unique<Bank>(edges, bin_hz, bins);
  // A band belongs wholly to the part its centre lies in, even where its slopes cross a limit.
  for (int b = 0; b < kFluxBands; ++b)
    band_part_.push_back(edges[b + 1] < kMidLowHz ? 0 : edges[b + 1] < kMidHighHz ? 1 : 2);

  // The lowest frequency is the first triangle's lower edge, so band 0 peaks a semitone above it,
  // near 84.8 Hz.
  std::vector<double> semis(kSemitoneBands + 2);
  for (int i = 0; i < kSemitoneBands + 2; ++i) semis[i] = kSemitoneLowHz * std::pow(2.0, i / 12.0);
  semis_ = std::make_unique<Bank>(semis, bin_hz, bins);

  log_bands_.resize(kFluxBands);
  previous_.assign(kFluxBands, 0.0f);
  curves_.frame_rate = rate / double(hop_);
  curves_.first_time = double(size_) / 2.0 / rate;
  curves_.flux.resize(total_);
  curves_.mid_flux.resize(total_);
  curves_.high_flux.resize(total_);
  curves_.semitones.resize(total_ * kSemitoneBands);
}

SpectralPass::~SpectralPass() = default;

bool SpectralPass::step(size_t frames) {
  size_t end = std::min(total_, next_ + frames);
  for (; next_ < end; ++next_) frame(next_);
  return next_ < total_;
}

void SpectralPass::frame(size_t index) {
  const float* samples = signal_.samples.data() + index * hop_;
  for (size_t i = 0; i < size_; ++i) buffer_[i] = samples[i] * window_[i];
  fft_->magnitudes(buffer_.data(), magnitude_.data());
  bands_->apply(magnitude_.data(), log_bands_.data());
  float parts[3] = {0, 0, 0};
  for (int b = 0; b < kFluxBands; ++b) {
    // Only rises count, so a fading band cannot cancel an attack in another; frame 0 has nothing
    // to compare with and gets zero.
    float rise = index == 0 ? 0.0f : std::max(0.0f, log_bands_[b] - previous_[b]);
    parts[band_part_[b]] += rise;
  }
  previous_ = log_bands_;
  curves_.flux[index] = parts[0] + parts[1] + parts[2];
  curves_.mid_flux[index] = parts[1];
  curves_.high_flux[index] = parts[2];
  semis_->apply(magnitude_.data(), &curves_.semitones[index * kSemitoneBands]);
}

}  // namespace lajur::analysis
