// The rules of play: the lane input, fret states, tap-note and long-note
// hits, trail scores, misses, the end of the song and the removal keys.
#pragma once

#include "platform/engine/kind.hpp"

namespace lajur::play {

// Adds the lane input and the hit rules to the kinds that register_rig made.
void register_hits(Registry& r);

}  // namespace lajur::play
