// Measures how far the rig and the song's music drift apart: in every logic
// frame, the rig's place turned into time against the music's position,
// interpolated between mixer callbacks.
#pragma once

#include <string>
#include <vector>

#include "platform/sound/sound.hpp"

namespace lajur {
class World;
}

namespace lajur::app {

class SyncMeter {
 public:
  // After each logic frame: the wall time now, and the time the frame was due
  // (a frame run early to catch up is measured at the time it stands for).
  void after_frame(World& w, const Sound& sound, double now, double due);
  // "frames N, largest gap X ms, median Y ms"; empty when no music played.
  std::string report() const;
  double largest_gap_ms() const;

 private:
  std::string music_;
  double last_position_ = -1, position_changed_at_ = 0;
  std::vector<double> gaps_ms_;
};

}  // namespace lajur::app
