/*
 * Rounds each tap to the nearest click in beats and, for that click's first tap, keeps the signed
 * offset in milliseconds, positive when late, for result().
 */
#include "core/calibration.hpp"

#include <algorithm>
#include <cmath>

namespace lajur::core {

namespace {
constexpr double kFramesPerSecond = 1000.0 / kMsPerFrame;
constexpr double kBeatFrames = kClickBeatSeconds * kFramesPerSecond;
}  // namespace

double TapTiming::click_time(int k) const {
  return start_ + (kClickLeadSeconds + kClickBeatSeconds * k) * kFramesPerSecond;
}

bool TapTiming::tap(double time) {
  // A tap 0.4 beats before click 0 rounds to 0 and counts; one 0.6 beats before gives -1 and is
  // refused.
  const long nearest = std::lround((time - click_time(0)) / kBeatFrames);
  if (nearest < 0 || nearest >= kClickCount) return false;
  const int k = static_cast<int>(nearest);
  if (std::find(clicks_tapped_.begin(), clicks_tapped_.end(), k) != clicks_tapped_.end()) return false;
  clicks_tapped_.push_back(k);
  offsets_ms_.push_back((time - click_time(k)) * kMsPerFrame);
  return true;
}

bool TapTiming::over(double now) const { return now > click_time(kClickCount - 1) + kBeatFrames / 2; }

}  // namespace lajur::core
