// The result rooms' timing panel, ours beside the specified texts: how many
// of the notes the frets passed were hit, how many early, on time and late,
// their mean offset and a small histogram. When a play's offsets agree on
// being late (or early), a button offers to add their mean to the
// calibration ("Terapkan").
#pragma once

#include "platform/engine/kind.hpp"

namespace lajur {
class World;
}

namespace lajur::song {

void register_timing_panel(Registry& r);
// Drawn over the result room's picture by its backdrop.
void draw_timing_panel(World& w);
// With the exit: the button, when the play's offsets are worth applying.
void offer_timing_offset(World& w);

}  // namespace lajur::song
