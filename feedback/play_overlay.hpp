// The play overlay: background, the two colour panels, the score, combo,
// misses and hits read-outs, and the frame-rate read-out.
#pragma once

#include "platform/engine/kind.hpp"

namespace lajur {
class World;
}

namespace lajur::feedback {

void register_play_overlay(Registry& r);
// After a hit in `lane`, both panels take that lane's colour.
void switch_panels(World& w, int lane);
// Where the lane keys are touched, over the overlay's background; flipped
// with the lanes, as their touch rectangles are.
void draw_touch_marks(World& w);

}  // namespace lajur::feedback
