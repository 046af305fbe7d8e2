// Small building blocks of the synthesiser: band-limited oscillators, a
// state-variable filter, envelopes and a repeatable noise source.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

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
    double value = std::sin(kTwoPi * phase_);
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

inline double decay(double t, double seconds) { return std::exp(-t / seconds); }

}  // namespace lajur::music::dsp
