#include "platform/desktop/music_follow.hpp"

#include "core/catalogue.hpp"

namespace lajur::desktop {

namespace {

// A music whose position jumps back this far was started again.
constexpr double kRestartJump = 0.25;

}  // namespace

void MusicFollower::after_frame(const Sound& sound, long frame, FrameClock& clock) {
  std::string heard;
  double position = -1;
  for (const core::SongSlot& s : core::slots()) {
    if (s.music.empty() || !sound.playing(s.music)) continue;
    position = sound.position(s.music);
    if (position >= 0) {
      heard = s.music;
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
  }
  if (position > last_position_) {
    clock.follow_music(position, start_frame_);
  } else if (last_position_ >= 0) {
    // The music stands (paused) while the frames go on: the frame it would
    // have started in, had it never stood, moves on with them.
    ++start_frame_;
  }
  last_position_ = position;
}

}  // namespace lajur::desktop
