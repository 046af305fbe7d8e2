// The rules of play: the lane input, fret states, tap-note and long-note
// hits, trail scores, misses, the end of the song and the removal keys.
#pragma once

#include <functional>

#include "platform/engine/kind.hpp"

namespace lajur {
class World;
struct Instance;
}  // namespace lajur

namespace lajur::play {

// What a hit shows, in the order the rules call it: the rules say when,
// the hit effects and the play overlay (feedback/) say how it looks.
struct HitShow {
  std::function<void(World&, int lane, const Instance& fret)> tap;    // a tap note was taken
  std::function<void(World&, int lane, const Instance& fret)> flame;  // a long note or trail segment was
  std::function<void(World&, int lane)> panels;                       // a note of that lane was taken
};

// Adds the lane input and the hit rules to the kinds that register_rig made.
void register_hits(Registry& r, HitShow show);

}  // namespace lajur::play
