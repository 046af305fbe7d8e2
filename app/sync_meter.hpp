// The music-sync meter: for every picture shown in a song room while its
// music plays and its rig runs, the rig's place as drawn, turned into time
// in the music by the charts' own rule, against the position of the music
// that the player hears at that moment. A positive gap is a picture behind
// the music. Pictures shown late are counted apart from those on time: the
// ones held back on purpose (the sync benchmark's slow drawing) and the ones
// whose drawing took a frame longer than it was expected to (a stall).
#pragma once

#include <string>
#include <vector>

#include "platform/engine/front_end.hpp"
#include "platform/sound/sound.hpp"

namespace lajur {
class World;
}

namespace lajur::app {

class SyncMeter {
 public:
  struct Gaps {
    size_t pictures = 0;
    double largest_ms = 0, median_ms = 0, p99_ms = 0;  // of the gaps' sizes
    double most_past_lateness_ms = 0;                  // the most a gap was behind the picture's own lateness
  };
  struct Summary {
    Gaps on_time, held_back, stalled;
    double held_back_ms = 0;         // the longest a picture was held back
    double drift_ms_per_minute = 0;  // the on-time gaps' slope against the music's time
    double music_seconds = 0;        // the music's stretch that was measured
  };

  // Each song room is measured afresh from its first frame.
  void picture_shown(World& w, const Sound& sound, const PictureShown& picture);
  Summary summary() const;
  // The summary in a few lines; empty when no picture was measured.
  std::string report() const;

 private:
  struct Sample {
    double music_s, gap_s, late_s, held_back_s;
  };
  std::vector<Sample> samples_;
  long room_began_ = -1;  // the frame in which the measured room was entered
};

}  // namespace lajur::app
