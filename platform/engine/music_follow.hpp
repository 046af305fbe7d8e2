// Keeps the frame clock with the song: while a song's music is heard, the
// clock is nudged towards the music's playback position, so the rig stays
// within a frame of what the player hears. A paused music (its position
// standing still) is not followed, or the game would stand with it. The
// game says which sounds are songs' music; no other sound is followed.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/engine/frame_clock.hpp"
#include "platform/sound/sound.hpp"

namespace lajur {

class MusicFollower {
 public:
  explicit MusicFollower(std::vector<std::string> song_music) : song_music_(std::move(song_music)) {}
  // After each logic frame: `frame` is the logic frame that just ran.
  void after_frame(const Sound& sound, long frame, FrameClock& clock);
  // The sound reaches the player's ear this much after the position the
  // backend reports: the clock follows the music that much later.
  void set_latency(double seconds) { latency_ = seconds; }
  const std::string& following() const { return music_; }

 private:
  std::vector<std::string> song_music_;
  std::string music_;
  long start_frame_ = 0;
  double last_position_ = -1;
  long standing_frames_ = 0;   // frames since the position last moved
  double standing_since_ = 0;  // when it last moved
  double latency_ = 0;
};

}  // namespace lajur
