#include "platform/engine/frame_clock.hpp"

#include <algorithm>
#include <cmath>

namespace lajur {

namespace {
// Calls are once a logic frame. Easing a tenth of the way with a pace learnt
// at a four-hundredth damps the clock critically: it settles in about twenty
// frames, without overshoot.
constexpr double kEase = 0.1, kLearnPace = 0.0025;
constexpr double kJumpBeyond = 0.25;
}  // namespace

FrameClock::FrameClock(TimeSource now, double frames_per_second, int max_catch_up, int max_backlog)
    : now_(std::move(now)),
      fps_(frames_per_second),
      max_catch_up_(max_catch_up),
      max_backlog_(max_backlog),
      origin_(now_()) {}

int FrameClock::frames_due() {
  const double t = now_();
  const long due_total = static_cast<long>(std::floor((t - origin_) * fps_)) + 1;
  long due = due_total - frames_run_;
  if (due <= 0) return 0;
  if (due > max_backlog_) {
    // A stall: give up what is beyond the backlog rather than race through it.
    origin_ += static_cast<double>(due - max_backlog_) / fps_;
    due = max_backlog_;
  }
  const long run = std::min<long>(due, max_catch_up_);
  frames_run_ += run;
  return static_cast<int>(run);
}

double FrameClock::lead_over_music(double music_time, long frame_of_music_start) const {
  // Time of the newest logic frame, measured from the music's start frame.
  const double rig_time = static_cast<double>(frames_run_ - 1 - frame_of_music_start) / fps_;
  return rig_time - music_time;
}

void FrameClock::follow_music(double music_time, long frame_of_music_start) {
  // The music's pace against the wall clock, as learnt, over the frame since the last call.
  origin_ += drift_;
  // Where frame 0 would have been due if the music's start frame had been due when it started.
  const double wall = now_();
  const double ideal_origin = wall - music_time - static_cast<double>(frame_of_music_start) / fps_;
  const double error = ideal_origin - origin_;
  if (std::fabs(error) > kJumpBeyond) {
    // A seek or a long stall: jump, and learn the music's pace anew.
    origin_ = ideal_origin;
    drift_ = 0;
    return;
  }
  // Ease towards the music, and learn how fast it runs against the wall
  // clock (an audio device's clock is never quite the wall's), so that the
  // frames keep with a music that runs steadily fast or slow without
  // trailing it.
  drift_ += error * kLearnPace;
  origin_ += error * kEase;
}

}  // namespace lajur
