// Made-up music for the auto-chart tests: clicks (short bursts of noise, like
// a drum), and tones with harmonics (like a plucked string), laid at known
// times, so that every attack the analysis should hear is known exactly.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "library/analysis/signal.hpp"

namespace lajur::test {

struct SynthSong {
  double rate = 22050;
  std::vector<float> samples;

  explicit SynthSong(double seconds, double sample_rate = 22050)
      : rate(sample_rate), samples(static_cast<size_t>(seconds * sample_rate), 0.0f) {}

  // A noise burst of `seconds` that dies away, starting exactly at `at`.
  void click(double at, double gain = 0.6, double seconds = 0.06, uint32_t seed = 1) {
    size_t start = static_cast<size_t>(std::llround(at * rate));
    uint32_t state = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < static_cast<size_t>(seconds * rate) && start + i < samples.size(); ++i) {
      state = state * 1664525u + 1013904223u;
      double noise = double(state >> 8) / double(1u << 24) * 2 - 1;
      samples[start + i] += static_cast<float>(gain * noise * std::exp(-double(i) / (0.012 * rate)));
    }
  }

  // A tone of `hz` with five harmonics, a sharp attack at `at` and a gentle decay.
  void tone(double at, double hz, double seconds, double gain = 0.3) {
    size_t start = static_cast<size_t>(std::llround(at * rate));
    size_t length = static_cast<size_t>(seconds * rate);
    for (size_t i = 0; i < length && start + i < samples.size(); ++i) {
      double t = double(i) / rate;
      double envelope =
          std::min(1.0, t / 0.003) * std::exp(-t / (seconds * 0.8)) * std::min(1.0, double(length - i) / (0.01 * rate));
      double v = 0;
      for (int h = 1; h <= 5; ++h) v += std::sin(2 * std::numbers::pi * hz * h * t) / h;
      samples[start + i] += static_cast<float>(gain * envelope * v);
    }
  }

  analysis::MonoSignal signal() const { return {rate, samples}; }
};

// The frequency of a semitone above A 220 Hz.
inline double semitone_hz(int semitones) { return 220.0 * std::pow(2.0, semitones / 12.0); }

}  // namespace lajur::test
