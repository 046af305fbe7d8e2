// Hit effects: colour flashes placed by the fret-distance step, sparks,
// flames standing in the 3D scene, and three objects of the same family (the
// prototype flame, the overlay picture and the room fade).
#pragma once

#include <array>

#include "platform/engine/kind.hpp"

namespace lajur {
class World;
struct Instance;
}  // namespace lajur

namespace lajur::feedback {

struct FlashPlace {
  double y;
  std::array<double, 5> x;  // green to orange
};
// Row 0: no step chosen; row n: fret-distance step n.
extern const std::array<FlashPlace, 6> kFlashPlaces;

void register_hit_effects(Registry& r);

// What a tap-note hit shows: the lane's colour flash and sparks.
void show_tap_hit(World& w, int lane, const Instance& fret);
// A flame in front of a fret (long-note head or trail segment).
void show_flame(World& w, int lane, const Instance& fret);

}  // namespace lajur::feedback
