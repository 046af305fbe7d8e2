// The latency calibration's timing: the click track the player taps along
// to, and one attempt's taps, each timed against the click nearest to it.
// Times are logic frames with their fractions, as the timing read-out's.
#pragma once

#include <string_view>
#include <vector>

#include "core/timing.hpp"

namespace lajur::core {

// Our click track (assets/sounds/klik_kalibrasi.score): after one silent bar,
// a click on every beat at 100 beats a minute.
inline constexpr std::string_view kClickTrack = "klik_kalibrasi";
inline constexpr double kClickLeadSeconds = 2.4, kClickBeatSeconds = 0.6;
inline constexpr int kClickCount = 48;
// Taps the calibration wants once the outliers are dropped.
inline constexpr size_t kTapsWanted = 16;

class TapTiming {
 public:
  // The click track started in logic frame `music_frame`.
  TapTiming() = default;
  explicit TapTiming(double music_frame) : start_(music_frame) {}

  // When click k (0 to kClickCount - 1) sounds.
  double click_time(int k) const;
  // Counts a tap at `time`: against the click nearest to it, the first tap
  // for that click only. False when it was not counted.
  bool tap(double time);
  // Past the last click by half a beat: no tap can count any more.
  bool over(double now) const;
  bool enough() const { return result().kept >= kTapsWanted; }
  SteadyOffsets result() const { return steady_offsets(offsets_ms_); }
  size_t taps() const { return offsets_ms_.size(); }

 private:
  double start_ = 0;
  std::vector<double> offsets_ms_;
  std::vector<int> clicks_tapped_;
};

// The calibration screen's two parts as they go: the taps against the
// clicks, then the display offset matched to them on the highway.
struct CalibrationScreen {
  enum class Phase { Loading, Tapping, Result, TooFew, Unavailable };
  Phase phase = Phase::Loading;
  TapTiming taps;
  double audio_ms = 0, display_ms = 0;  // as measured, then nudged by the player
  long music_frame = -1;                // the frame the click track started in; -1 before
};

}  // namespace lajur::core
