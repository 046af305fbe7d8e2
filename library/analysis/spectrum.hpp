// Short-time spectra of the mono signal, reduced as they are made to what the
// later stages read: the spectral flux (how much louder the sound got since
// the previous frame, on a log scale) summed over the whole band and over its
// middle and top, and a semitone-wide log spectrum for pitch and sameness.
// The pass runs frame by frame, so it can be spread over many calls.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "library/analysis/fft.hpp"
#include "library/analysis/signal.hpp"

namespace lajur::analysis {

inline constexpr int kSemitoneBands = 66;  // 80 Hz upwards, five and a half octaves
inline constexpr double kSemitoneLowHz = 80.0;

struct SpectralCurves {
  double frame_rate = 0;         // frames per second
  double first_time = 0;         // seconds of frame 0's centre
  std::vector<float> flux;       // whole band: the onset curve
  std::vector<float> mid_flux;   // 150 Hz to 2 kHz, where guitars and voices sit
  std::vector<float> high_flux;  // above 2 kHz: cymbals, snares, pick attack
  std::vector<float> semitones;  // frames x kSemitoneBands, log1p of magnitude

  size_t frames() const { return flux.size(); }
  double time_of(double frame) const { return first_time + frame / frame_rate; }
  double frame_at(double seconds) const { return (seconds - first_time) * frame_rate; }
  const float* semitone_frame(size_t frame) const { return &semitones[frame * kSemitoneBands]; }
};

class SpectralPass {
 public:
  explicit SpectralPass(const MonoSignal& signal);
  ~SpectralPass();
  SpectralPass(const SpectralPass&) = delete;
  SpectralPass& operator=(const SpectralPass&) = delete;

  // Computes up to `frames` more frames; false once every frame is done.
  bool step(size_t frames);
  size_t total_frames() const { return total_; }
  size_t done_frames() const { return next_; }
  SpectralCurves take() { return std::move(curves_); }

 private:
  struct Bank;
  void frame(size_t index);

  const MonoSignal& signal_;
  size_t size_ = 0, hop_ = 0, total_ = 0, next_ = 0;
  std::unique_ptr<Bank> bands_, semis_;
  std::vector<float> window_, buffer_, magnitude_, log_bands_, previous_;
  std::vector<int> band_part_;  // 0 low, 1 mid, 2 high
  std::unique_ptr<RealFft> fft_;
  SpectralCurves curves_;
};

}  // namespace lajur::analysis
