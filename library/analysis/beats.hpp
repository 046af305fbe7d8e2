// Tempo and beat tracking over the onset curve. The beat period comes from
// the curve's autocorrelation (with its halves and doubles, weighed towards
// moderate tempi); the beats from dynamic programming that rewards onsets
// on beats and penalises uneven steps (so the tempo may drift or change);
// and the grid the notes sit on, a quarter or an eighth of a beat, from
// local straight-line fits through the beats, which smooths their frame
// steps to a fraction of a millisecond.
#pragma once

#include <cstddef>
#include <vector>

#include "library/analysis/spectrum.hpp"

namespace lajur::analysis {

struct BeatGrid {
  double beat_seconds = 0;     // the tracked beat period
  double tatum_seconds = 0;    // the grid step
  std::vector<double> beats;   // seconds, ascending
  std::vector<double> tatums;  // seconds, ascending: every grid point of the song
};

// The beat period in seconds (0 when the curve is too short to tell).
double estimate_beat_period(const std::vector<float>& onset, double frame_rate);

// Beats by dynamic programming, one frame at a time.
class BeatTracker {
 public:
  BeatTracker(const std::vector<float>& onset, double frame_rate, double beat_seconds);
  bool step(size_t frames);  // false once the last frame is done
  size_t total_frames() const { return score_.size(); }
  size_t done_frames() const { return next_; }
  // Frame numbers of the beats, once every frame is done.
  std::vector<size_t> beat_frames() const;

 private:
  std::vector<float> onset_;
  std::vector<float> score_;
  std::vector<long long> back_;
  std::vector<float> penalty_;  // by step length, from the shortest allowed
  size_t shortest_ = 1, longest_ = 1, next_ = 0;
};

// The grid through the tracked beats.
BeatGrid grid_from_beats(const SpectralCurves& curves, const std::vector<size_t>& beat_frames, double beat_seconds);

}  // namespace lajur::analysis
