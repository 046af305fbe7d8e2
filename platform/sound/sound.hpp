// The sound service: sounds by name, played once or looped with a priority,
// paused, resumed, stopped, and given a gain that takes effect at once. The
// playback position of a playing sound drives the music clock.
#pragma once

#include <string_view>

namespace lajur {

class Sound {
 public:
  virtual ~Sound() = default;
  virtual void play(std::string_view name, bool loop, int priority) = 0;
  virtual void pause(std::string_view name) = 0;
  virtual void resume(std::string_view name) = 0;
  virtual void stop(std::string_view name) = 0;
  virtual void set_gain(std::string_view name, double gain) = 0;
  // Seconds into the sound, or a negative number when it is not playing.
  virtual double position(std::string_view name) const = 0;
  virtual bool playing(std::string_view name) const = 0;  // paused counts as playing
  // Gets a sound ready so that playing it later costs nothing (a song's
  // music decodes during the loading screen, not in the frame it starts).
  virtual void preload(std::string_view name) { (void)name; }
};

}  // namespace lajur
