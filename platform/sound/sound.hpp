// The sound service: sounds by name, played once or looped with a priority,
// paused, resumed, stopped, and given a gain that takes effect at once. A
// song's music may come in stems (its guitar, its drums...) that play as
// one: started together sample-aligned, paused, resumed and stopped
// together, each with a gain of its own on top of the whole music's. The
// playback position of a playing music drives the music clock: it is what
// the player hears, as far as the backend knows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lajur {

// One part of a song's music: its role (see platform/sound/stems.hpp) and the file it plays from.
struct Stem {
  std::string role, file;
  bool operator==(const Stem&) const = default;
};

// Whether a sound would start at the moment it is played.
enum class Availability {
  kReady,    // at once
  kLoading,  // its file is still on its way (fetched, opened); playing it now starts it late
  kMissing,  // no file of it can be had or read: it stays silent
};

class Sound {
 public:
  virtual ~Sound() = default;
  virtual void play(std::string_view name, bool loop, int priority) = 0;
  virtual void pause(std::string_view name) = 0;
  virtual void resume(std::string_view name) = 0;
  virtual void stop(std::string_view name) = 0;
  virtual void set_gain(std::string_view name, double gain) = 0;
  // Seconds into the sound as the player hears it now, or a negative number
  // when it is not playing. A stopped sound starts again at 0.
  virtual double position(std::string_view name) const = 0;
  virtual bool playing(std::string_view name) const = 0;  // paused counts as playing
  // Gets a sound ready so that playing it later costs nothing (a song's
  // music opens during the loading screen, not in the frame it starts).
  virtual void preload(std::string_view name) { (void)name; }
  virtual Availability availability(std::string_view name) const {
    (void)name;
    return Availability::kReady;
  }

  // From now on the sound `name` is a music of these stems, in place of the
  // file its name would find; an empty list gives the name back to its file.
  // A music that plays goes on as it was until it is played again.
  virtual void set_stems(std::string_view name, std::vector<Stem> stems) {
    (void)name;
    (void)stems;
  }
  // The gain of one stem of a music, on top of the music's own, at once.
  virtual void set_stem_gain(std::string_view name, std::string_view role, double gain) {
    (void)name;
    (void)role;
    (void)gain;
  }
};

}  // namespace lajur
