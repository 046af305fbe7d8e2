// Draw handlers of the 3D track: the camera's projection, notes, trail
// segments, the frets in their states and the floor.
#pragma once

namespace lajur {
class World;
struct Instance;
}  // namespace lajur

namespace lajur::play {

void draw_camera(World& w, Instance& self);
void draw_note(World& w, Instance& self);
void draw_trail(World& w, Instance& self);
void draw_idle_fret(World& w, Instance& self);
void draw_pressed_fret(World& w, Instance& self);  // held and flash look alike
void draw_floor(World& w, Instance& self);

}  // namespace lajur::play
