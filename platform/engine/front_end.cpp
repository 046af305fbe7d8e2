#include "platform/engine/front_end.hpp"

#include <algorithm>
#include <utility>

namespace lajur {

namespace {
// How quickly the frame-rate read-out follows the measured cost of a frame.
constexpr double kRateSmoothing = 0.05;
// A picture is placed at most this many frames off its logic frame: a stall
// beyond that shows where the logic stands rather than guessing further.
constexpr double kMostFramesBehind = 1, kMostFramesAhead = 2;
}  // namespace

FramePacer::FramePacer(FrameClock::TimeSource now, std::vector<std::string> song_music)
    : clock_(std::move(now)), music_(std::move(song_music)) {}

FramePicture FramePacer::logic_frame(const FrontEndCallbacks& game, const Sound& sound, HouseDevice& device) {
  const double started = clock_.now();
  const FramePicture picture = game.frame();
  if (game.latency) set_latency(game.latency());
  music_.after_frame(sound, frames_, clock_);
  ++frames_;
  const double cost = clock_.now() - started + render_seconds_;
  if (cost > 0) {
    average_cost_ = average_cost_ <= 0 ? cost : average_cost_ + (cost - average_cost_) * kRateSmoothing;
    device.set_frame_rate(1.0 / average_cost_);
  }
  return picture;
}

void FramePacer::set_latency(const OutputLatency& latency) {
  latency_ = latency;
  music_.set_latency(latency.audio_seconds);
}

double FramePacer::usual_present_seconds() const {
  const size_t n = std::min(presents_seen_, presents_.size());
  if (n == 0) return 0;
  // The median: a picture held back now and then does not move it.
  std::array<double, 15> sorted = presents_;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(n / 2), sorted.begin() + static_cast<long>(n));
  return sorted[n / 2];
}

const Draw& FramePacer::placed(const FramePicture& picture) {
  expected_at_ = clock_.now() + usual_present_seconds();
  const double seen_at = expected_at_ + latency_.display_seconds;
  const double shown_frame = static_cast<double>(frames_ - 1);
  frames_ahead_ = std::clamp(clock_.frames_at(seen_at) - shown_frame, -kMostFramesBehind, kMostFramesAhead);
  held_back_ = 0;
  placed_.place_ahead(*picture.draw, frames_ahead_);
  return placed_;
}

bool FramePacer::slow_picture_due(double slow_ms) {
  if (slow_ms <= 0 || ++pictures_ % 4 != 0) return false;
  held_back_ = slow_ms / 1000;
  return true;
}

void FramePacer::shown(const FrontEndCallbacks& game, double present_started) {
  const double now = clock_.now();
  // A picture held back on purpose says nothing about how long pictures take.
  if (held_back_ == 0) presents_[presents_seen_++ % presents_.size()] = now - present_started;
  if (game.shown) game.shown({frames_ - 1, now, expected_at_, frames_ahead_, held_back_});
}

}  // namespace lajur
