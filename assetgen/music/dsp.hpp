// Small building blocks of the synthesiser: band-limited oscillators, a
// state-variable filter, envelopes, a repeatable noise source, and the
// Fourier transform its listening tools use.
#pragma once

#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

namespace lajur::music::dsp {

inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Removes the step of a naive saw or square at its jump (PolyBLEP).
inline double poly_blep(double phase, double step) {
  if (phase < step) {
    double t = phase / step;
    return t + t - t * t - 1.0;
  }
  if (phase > 1.0 - step) {
    double t = (phase - 1.0) / step;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// sin(2 pi cycles) from a table with linear steps between its entries: an
// error under 1e-6, at a fraction of the cost of std::sin.
class SineTable {
 public:
  static constexpr int kSize = 4096;
  static constexpr double kWraps = 1 << 20;
  SineTable() {
    for (int i = 0; i <= kSize; ++i) values_[i] = std::sin(kTwoPi * i / kSize);
  }
  // Any number of cycles above -kWraps; the offset makes truncation a floor.
  double at(double cycles) const {
    double x = (cycles + kWraps) * kSize;
    auto whole = static_cast<int64_t>(x);
    int i = static_cast<int>(whole & (kSize - 1));
    return values_[i] + (values_[i + 1] - values_[i]) * (x - static_cast<double>(whole));
  }

 private:
  std::array<double, kSize + 1> values_{};
};
inline const SineTable kSineTable;
inline double sin_cycles(double cycles) { return kSineTable.at(cycles); }

// A saturating curve close to tanh (a rational fit), for waveshaping.
inline double soft_clip(double x) {
  if (x <= -3.0) return -1.0;
  if (x >= 3.0) return 1.0;
  double x2 = x * x;
  return x * (27.0 + x2) / (27.0 + 9.0 * x2);
}

// 2^(cents / 1200) for the few cents of a vibrato or a scoop.
inline double cents_ratio(double cents) {
  double x = cents * (std::numbers::ln2 / 1200.0);
  return 1.0 + x * (1.0 + x * (0.5 + x / 6.0));
}

class Oscillator {
 public:
  explicit Oscillator(double start_phase = 0.0) : phase_(start_phase) {}
  // Each call advances by one sample of `frequency / sample_rate` cycles.
  double saw(double step) {
    double value = 2.0 * phase_ - 1.0 - poly_blep(phase_, step);
    advance(step);
    return value;
  }
  double square(double step, double width = 0.5) {
    double value = phase_ < width ? 1.0 : -1.0;
    value += poly_blep(phase_, step);
    double shifted = phase_ + 1.0 - width;
    if (shifted >= 1.0) shifted -= 1.0;
    value -= poly_blep(shifted, step);
    advance(step);
    return value;
  }
  double sine(double step) {
    double value = sin_cycles(phase_);
    advance(step);
    return value;
  }
  double phase() const { return phase_; }

 private:
  void advance(double step) {
    phase_ += step;
    if (phase_ >= 1.0) phase_ -= std::floor(phase_);
  }
  double phase_;
};

// Zero-delay-feedback state-variable filter; all three outputs at once.
class Svf {
 public:
  struct Out {
    double low, band, high;
  };
  void set(double cutoff_hz, double resonance, double sample_rate) {
    double limited = std::fmin(cutoff_hz, sample_rate * 0.45);
    g_ = std::tan(std::numbers::pi * limited / sample_rate);
    k_ = 2.0 - 2.0 * std::fmin(resonance, 0.98);
    a1_ = 1.0 / (1.0 + g_ * (g_ + k_));
  }
  Out process(double x) {
    double v3 = x - s2_;
    double v1 = a1_ * s1_ + g_ * a1_ * v3;
    double v2 = s2_ + g_ * v1;
    s1_ = 2.0 * v1 - s1_;
    s2_ = 2.0 * v2 - s2_;
    return {v2, v1, x - k_ * v1 - v2};
  }

 private:
  double g_ = 0, k_ = 2, a1_ = 1, s1_ = 0, s2_ = 0;
};

// exp(-t / seconds) sample by sample, one multiplication each.
class Decay {
 public:
  Decay(double seconds, double sample_rate) : step_(std::exp(-1.0 / (std::fmax(seconds, 1e-6) * sample_rate))) {}
  double next() {
    double value = value_;
    value_ *= step_;
    return value;
  }

 private:
  double step_, value_ = 1.0;
};

// Attack, decay to sustain while held, then an exponential release.
struct Adsr {
  double attack = 0.005, decay = 0.1, sustain = 0.7, release = 0.1;

  double at(double t, double held) const {
    if (t < held) return holding(t);
    double level = holding(held);
    return level * std::exp(-(t - held) / std::fmax(release, 1e-4) * 3.0);
  }
  double tail() const { return release * 2.5; }

 private:
  double holding(double t) const {
    if (t < attack) return t / attack;
    double d = (t - attack) / std::fmax(decay, 1e-4);
    return sustain + (1.0 - sustain) * std::exp(-d * 3.0);
  }
};

// xorshift: the same seed gives the same noise on every build.
class Noise {
 public:
  explicit Noise(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  double next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<double>(state_ >> 11) / static_cast<double>(1ull << 52) - 1.0;
  }

 private:
  uint64_t state_;
};

// In place, radix 2: the size must be a power of two.
inline void fft(std::vector<std::complex<double>>& a) {
  size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    double angle = -2.0 * std::numbers::pi / double(len);
    std::complex<double> step(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w(1.0);
      for (size_t k = 0; k < len / 2; ++k) {
        auto u = a[i + k];
        auto v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= step;
      }
    }
  }
}

inline double decay(double t, double seconds) { return std::exp(-t / seconds); }

// An Adsr stepped sample by sample: the same curve as Adsr::at, with one
// exponential for each stage instead of one for each sample.
class Envelope {
 public:
  Envelope(const Adsr& adsr, double held_seconds, double sample_rate)
      : adsr_(adsr),
        held_(held_seconds),
        dt_(1.0 / sample_rate),
        decay_step_(std::exp(-3.0 * dt_ / std::fmax(adsr.decay, 1e-4))),
        release_step_(std::exp(-3.0 * dt_ / std::fmax(adsr.release, 1e-4))) {}
  double next() {
    double t = static_cast<double>(i_++) * dt_;
    if (t < held_) {
      if (t < adsr_.attack) return t / adsr_.attack;
      if (fall_ < 0) fall_ = std::exp(-3.0 * (t - adsr_.attack) / std::fmax(adsr_.decay, 1e-4));
      double level = adsr_.sustain + (1.0 - adsr_.sustain) * fall_;
      fall_ *= decay_step_;
      return level;
    }
    if (release_ < 0) release_ = adsr_.at(t, held_);
    double level = release_;
    release_ *= release_step_;
    return level;
  }

 private:
  Adsr adsr_;
  double held_, dt_, decay_step_, release_step_;
  double fall_ = -1, release_ = -1;
  size_t i_ = 0;
};

}  // namespace lajur::music::dsp
