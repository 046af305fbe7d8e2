// The autoplay bot: a perfect player that only presses keys. Before each
// frame it looks at the awake notes ahead of the frets and presses a lane's
// key in the frame its fret reaches a tap or long note (centres aligned),
// lets go after a tap-note hit so the next press is fresh, and holds along a
// long note's trail.
#pragma once

#include <array>

#include "play/constants.hpp"

namespace lajur {
class World;
class Input;
}  // namespace lajur

namespace lajur::play {

class Autoplay {
 public:
  // Decides this frame's presses and releases; call before the frame runs.
  void before_frame(World& w, Input& input);
  // Lets go of every key the bot holds (when it is switched off).
  void release_all(Input& input);

 private:
  std::array<bool, kLaneCount> holding_{};
};

}  // namespace lajur::play
