/*
 * Draws the track's objects as textured boxes and flat quads in the room's 3D space. Notes, trails
 * and frets are built in local coordinates: begin_object sets colour, alpha and a transform at the
 * instance, the shapes follow, and the transform is reset so that the next object does not inherit
 * it. The kind's param is the lane index into kLanes, which picks the texture.
 */
#include "play/track_drawing.hpp"

#include <cmath>
#include <numbers>

#include "core/globals.hpp"
#include "platform/draw/draw.hpp"
#include "platform/engine/world.hpp"
#include "play/geometry.hpp"
#include "play/lanes.hpp"

namespace lajur::play {

namespace {

constexpr Colour kWhite{};

int lane_of(World& w, const Instance& self) { return w.kind_of(self).desc.param; }

// Rotate by the direction of motion, then move to the object's offset place.
void begin_object(Draw& d, const Instance& self, double x_offset) {
  d.colour(kWhite);
  d.alpha(1);
  d.transform(self.direction, {self.x + x_offset, self.y, 0});
}

// Pressing lowers the coloured box from a height of 1.45 to 0.45, level with the base, and
// stretches the base from x 3.5 to 4.2.
void draw_fret(World& w, Instance& self, bool pressed) {
  Draw& d = w.draw();
  const int texture = kLanes[static_cast<size_t>(lane_of(w, self))].note_texture;
  begin_object(d, self, -3);
  d.box({1.5, -2.5, pressed ? 0.45 : 1.45}, {3.5, 2.5, 0}, texture);
  d.box({1.2, -2.7, 0.45}, {pressed ? 4.2 : 3.5, 2.7, 0}, kFretBaseTexture);
  d.reset_transform();
}

}  // namespace

void draw_camera(World& w, Instance& self) {
  Draw& d = w.draw();
  const double rad = self.direction * std::numbers::pi / 180.0;
  const double eye_z = self.z + 13;
  // The target is one unit ahead of the eye, with y subtracted because room y grows downwards:
  // direction 90 looks towards smaller y.
  d.perspective({self.x, self.y, eye_z}, {self.x + std::cos(rad), self.y - std::sin(rad), eye_z + self.zdirection},
                {0, 0, 1}, lens(core::globals(w).controls.lefty));
  d.colour(kWhite);
  d.alpha(1);
}

void draw_note(World& w, Instance& self) {
  Draw& d = w.draw();
  begin_object(d, self, -3);
  d.box({1.5, -2.5, 1.45}, {3.5, 2.5, 0}, kLanes[static_cast<size_t>(lane_of(w, self))].note_texture);
  d.reset_transform();
}

void draw_trail(World& w, Instance& self) {
  Draw& d = w.draw();
  // begin_object overwrites both, so they are kept here and put back at the end.
  const Colour colour = d.colour();
  const double alpha = d.alpha();
  begin_object(d, self, -5);
  d.floor({20, -0.4, 0.45}, {0.1, 0.2, 0}, kLanes[static_cast<size_t>(lane_of(w, self))].trail_texture);
  d.reset_transform();
  d.colour(colour);
  d.alpha(alpha);
}

void draw_idle_fret(World& w, Instance& self) { draw_fret(w, self, false); }
void draw_pressed_fret(World& w, Instance& self) { draw_fret(w, self, true); }

void draw_floor(World& w, Instance& self) {
  Draw& d = w.draw();
  const double width = w.room().width;
  d.colour(kWhite);
  d.alpha(1);
  d.floor({self.x + 12.5, self.y + 18.5, 0}, {width, self.y - 22.5, 0}, kFloorTexture, width / 50, 1);
}

}  // namespace lajur::play
