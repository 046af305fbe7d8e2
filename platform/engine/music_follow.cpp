#include "platform/engine/music_follow.hpp"

namespace lajur {

namespace {

// A music whose position jumps back this far was started again.
constexpr double kRestartJump = 0.25;
// Mixer callbacks come every 10.7 ms; a position standing longer is paused.
constexpr double kPausedAfter = 0.1;

}  // namespace

void MusicFollower::after_frame(const Sound& sound, long frame, FrameClock& clock) {
  std::string heard;
  double position = -1;
  for (const std::string& music : song_music_) {
    if (music.empty() || !sound.playing(music)) continue;
    position = sound.position(music);
    if (position >= 0) {
      heard = music;
      break;
    }
  }
  if (heard.empty()) {
    music_.clear();
    return;
  }
  if (heard != music_ || position + kRestartJump < last_position_) {
    // It started (or started again) in this frame's handlers.
    music_ = heard;
    start_frame_ = frame;
    last_position_ = -1;
    standing_frames_ = 0;
  }
  const double now = clock.now();
  if (position > last_position_) {
    // A music that stood long enough to be paused (not just between two
    // mixer callbacks) started, in effect, as many frames later as it stood.
    if (last_position_ >= 0 && now - standing_since_ > kPausedAfter) start_frame_ += standing_frames_;
    standing_frames_ = 0;
    standing_since_ = now;
    clock.follow_music(position - latency_, start_frame_);
  } else {
    ++standing_frames_;
  }
  last_position_ = position;
}

}  // namespace lajur
