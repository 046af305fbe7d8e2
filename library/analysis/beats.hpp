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

// The tempo, in slices: the song's beat period from the autocorrelation of
// its onsets (one lag a slice), then the period near each part of the song
// from windows of some seconds (one window a slice), so that a change of
// tempo moves it.
class TempoSearch {
 public:
  TempoSearch(const std::vector<float>& onset, double frame_rate);
  bool step(size_t items);  // false once every lag and window is done
  size_t total_items() const;
  size_t done_items() const { return done_; }
  double item_cost() const;  // of the next item, in spectral frames' work
  // Once done: the song's beat period (0 when no beat was found), and the
  // period near each frame, in frames.
  double beat_seconds() const { return beat_seconds_; }
  std::vector<float> periods() const;

 private:
  void choose_period();

  double frame_rate_;
  std::vector<float> rises_;
  std::vector<double> ac_;
  size_t longest_lag_ = 0, local_longest_ = 0, window_ = 0, hop_ = 1, windows_ = 0, done_ = 0;
  double beat_seconds_ = 0;
  std::vector<double> centres_, found_;
};

// Beats by dynamic programming, one frame at a time.
class BeatTracker {
 public:
  BeatTracker(const std::vector<float>& onset, const std::vector<float>& periods);
  bool step(size_t frames);  // false once the last frame is done
  size_t total_items() const { return score_.size(); }
  size_t done_items() const { return next_; }
  double item_cost() const { return kFrameCost; }
  // Frame numbers of the beats, once every frame is done.
  std::vector<size_t> beat_frames() const;

 private:
  static constexpr double kFrameCost = 0.01;  // a spectral frame's work per frame tracked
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
