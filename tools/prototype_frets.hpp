// The prototype frets: an earlier form of the three-state fret, one kind per
// lane and state, each reacting to its lane key itself, with no lane input
// and no scoring. Idle `tes_*` stand; held `aha_*` move at their lane's speed;
// the yellow held one takes a tap note with a prototype flame and flashes as
// `ahe_kuning`. The recording room places them on request.
#pragma once

#include <array>

#include "platform/engine/kind.hpp"
#include "play/constants.hpp"

namespace lajur {
class World;
}

namespace lajur::tools {

// Speed of each lane's held prototype, green to orange.
inline constexpr std::array<double, play::kLaneCount> kPrototypeHeldSpeed = {2, 2, 2, 0, 0};
// They stand a little ahead of the frets, on the lanes, so the camera sees them.
inline constexpr double kPrototypeAhead = 24;
// The two sounds a prototype take brings back to full volume.
inline constexpr const char* kPrototypeSounds[] = {"flame", "combo_combo"};

void register_prototype_frets(Registry& r);
// Places the five idle prototypes.
void place_prototype_frets(World& w);

}  // namespace lajur::tools
