// Tempo and beat tracking over the onset curve. The beat period comes from
// the curve's autocorrelation (with its halves and doubles, weighed towards
// moderate tempi); the beats from dynamic programming that rewards onsets
// on beats and penalises uneven steps (so the tempo may drift or change);
// and the grid the notes sit on, a quarter or an eighth of a beat, from
// local straight-line fits through the beats, which smooths their frame
// steps to a fraction of a millisecond.
#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include "library/analysis/spectrum.hpp"

namespace lajur::analysis {

struct BeatGrid {
  double beat_seconds = 0;     // the tracked beat period
  double tatum_seconds = 0;    // the grid step
  std::vector<double> beats;   // seconds, ascending
  std::vector<double> tatums;  // seconds, ascending: every grid point of the song

  void shift(double seconds);
};

// The beat period in seconds (0 when the curve is too short to tell).
double estimate_beat_period(const std::vector<float>& onset, double frame_rate);

// The beat period near each frame, in frames: the song's period followed
// through windows of some seconds, so a tempo change moves it.
std::vector<float> local_beat_periods(const std::vector<float>& onset, double frame_rate, double beat_seconds);

// Beats by dynamic programming, one frame at a time.
class BeatTracker {
 public:
  BeatTracker(const std::vector<float>& onset, const std::vector<float>& periods);
  bool step(size_t frames);  // false once the last frame is done
  size_t total_frames() const { return score_.size(); }
  size_t done_frames() const { return next_; }
  // Frame numbers of the beats, once every frame is done.
  std::vector<size_t> beat_frames() const;

 private:
  struct Steps {
    size_t shortest = 1;
    std::vector<float> penalty;  // by gap, from the shortest
  };
  const Steps& steps_for(float period);

  std::vector<float> onset_, periods_;
  std::vector<float> score_;
  std::vector<long long> back_;
  std::map<int, Steps> steps_;
  size_t next_ = 0;
};

// The grid through the tracked beats.
BeatGrid grid_from_beats(const SpectralCurves& curves, const std::vector<size_t>& beat_frames,
                         const std::vector<float>& periods);

}  // namespace lajur::analysis
