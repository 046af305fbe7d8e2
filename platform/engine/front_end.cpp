#include "platform/engine/front_end.hpp"

#include <utility>

namespace lajur {

namespace {
// How quickly the frame-rate read-out follows the measured cost of a frame.
constexpr double kRateSmoothing = 0.05;
}  // namespace

FramePacer::FramePacer(FrameClock::TimeSource now, std::vector<std::string> song_music)
    : clock_(std::move(now)), music_(std::move(song_music)) {}

FramePicture FramePacer::logic_frame(const FrontEndCallbacks& game, const Sound& sound, HouseDevice& device) {
  const double started = clock_.now();
  const FramePicture picture = game.frame();
  music_.after_frame(sound, frames_, clock_);
  if (game.timed) game.timed({frames_, clock_.now(), clock_.due_time(frames_)});
  ++frames_;
  const double cost = clock_.now() - started + render_seconds_;
  if (cost > 0) {
    average_cost_ = average_cost_ <= 0 ? cost : average_cost_ + (cost - average_cost_) * kRateSmoothing;
    device.set_frame_rate(1.0 / average_cost_);
  }
  return picture;
}

}  // namespace lajur
