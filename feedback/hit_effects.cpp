/*
 * Registers the short-lived effects a hit leaves on the screen, along with a still overlay picture
 * and a room fade. Flashes, sparks and flames set a timer when created and destroy themselves when
 * it fires, so callers create them and keep no handle. Flashes and sparks are 2D overlay pictures
 * placed from tables, while flames are walls in the 3D scene that take the rig's speed. The kind
 * ids are stored during registration, which must therefore run before show_tap_hit or show_flame.
 */
#include "feedback/hit_effects.hpp"

#include <string>

#include "core/globals.hpp"
#include "core/layers.hpp"
#include "feedback/overlay_draw.hpp"
#include "platform/engine/world.hpp"
#include "play/constants.hpp"
#include "play/lanes.hpp"

namespace lajur::feedback {

// From row 0 to row 5 the flashes rise from y 320 to 294 and the outer lanes draw inwards, from 78
// and 464 to 95 and 448. The middle lane stays at 270.
const std::array<FlashPlace, 6> kFlashPlaces = {{
    {320, {78, 175, 270, 368, 464}},
    {314, {83, 177, 270, 365, 460}},
    {309, {84, 180, 270, 363, 458}},
    {304, {87, 181, 270, 362, 453}},
    {299, {90, 182, 270, 361, 449}},
    {294, {95, 183, 270, 360, 448}},
}};

namespace {

constexpr int kFlashLife = 3, kSparkLife = 15, kFlameLife = 11, kPrototypeFlameLife = 3;
constexpr double kSparkStartY = 335, kSparkStep = 5;
constexpr double kFlameBase = 2.15, kFlameHalfWidth = 2.5, kFlameHeight = 10, kPrototypeFlameGrowth = 7;

// The arrays are indexed by lane, in the order of play::kLanes.
KindId g_flash[play::kLaneCount], g_sparks[play::kLaneCount], g_flame = kNoKind;

void destroy_self(World& w, Instance& self) { w.destroy(self); }

// Adds the player's lefty setting to the shared helper: with it on, a flash at x 78 is drawn
// turned over from x 562.
void lane_sprite(World& w, std::string_view picture, double x, double y) {
  feedback::lane_sprite(w.draw(), core::globals(w).controls.lefty, picture, x, y);
}

// One drawer serves all five flash kinds, since the kind's param carries the lane.
void draw_colour_flash(World& w, Instance& self) {
  const int lane = w.kind_of(self).desc.param;
  const auto picture = play::kLanes[static_cast<size_t>(lane)].flash_picture;
  const core::Globals& g = core::globals(w);
  Draw& d = w.draw();
  begin_overlay(d);
  d.colour(Colour{});
  bool any = false;
  for (int n = 1; n <= 5; ++n) {
    // Flag ccm[n - 1] belongs to row n, as row 0 is kept for when no step is set. Each flag that
    // is set draws its own flash.
    if (g.ccm[n - 1] != 1) continue;
    lane_sprite(w, picture, kFlashPlaces[n].x[lane], kFlashPlaces[n].y);
    any = true;
  }
  if (!any) lane_sprite(w, picture, kFlashPlaces[0].x[lane], kFlashPlaces[0].y);
  end_overlay(d);
}

// The height comes from self.maju, which starts at 335 and grows by 5 a step, so the sparks slide
// down the screen: after ten steps they are at 385. The x is fixed by the lane.
void draw_sparks(World& w, Instance& self) {
  const auto& lane = play::kLanes[static_cast<size_t>(w.kind_of(self).desc.param)];
  Draw& d = w.draw();
  begin_overlay(d);
  d.colour(Colour{});
  lane_sprite(w, lane.spark_picture, lane.spark_x, self.maju);
  end_overlay(d);
}

// Colour and alpha are saved and put back because the draw state is shared with later drawers.
// Blending is set to Normal at the end, whatever it was before. The wall is 5 units wide about
// self.y and rises from 2.15 by self.z1, so a full flame of 10 ends at 12.15.
void draw_flame(World& w, Instance& self) {
  Draw& d = w.draw();
  const Colour colour = d.colour();
  const double alpha = d.alpha();
  d.blend(Blend::Additive);
  d.colour(Colour{});
  d.alpha(1);
  d.wall(self.x, self.y - kFlameHalfWidth, self.y + kFlameHalfWidth, kFlameBase, kFlameBase + self.z1, "flame");
  d.colour(colour);
  d.alpha(alpha);
  d.blend(Blend::Normal);
}

void register_lane_effects(Registry& r) {
  for (int lane = 0; lane < play::kLaneCount; ++lane) {
    const auto& l = play::kLanes[lane];
    g_flash[lane] = r.add({.name = std::string(l.colour_flash),
                           .depth = core::kDepthHitEffect,
                           .param = lane,
                           .on_create = [](World& w, Instance& self) { w.set_timer(self, 0, kFlashLife); },
                           .on_draw = draw_colour_flash,
                           .on_timer = {destroy_self}});
    g_sparks[lane] = r.add({.name = std::string(l.sparks),
                            .depth = core::kDepthHitEffect,
                            .param = lane,
                            .on_create =
                                [](World& w, Instance& self) {
                                  self.maju = kSparkStartY;
                                  w.set_timer(self, 0, kSparkLife);
                                },
                            .on_step = [](World&, Instance& self) { self.maju += kSparkStep; },
                            .on_draw = draw_sparks,
                            .on_timer = {destroy_self}});
  }
}

}  // namespace

void register_hit_effects(Registry& r) {
  register_lane_effects(r);
  g_flame = r.add({.name = "obj_fire2",
                   .depth = core::kDepthFlame,
                   .on_create =
                       [](World& w, Instance& self) {
                         // Height 0 until the first step, which then sets the full height in one
                         // go.
                         self.z1 = 0;
                         w.set_timer(self, 0, kFlameLife);
                       },
                   .on_step =
                       [](World&, Instance& self) {
                         self.speed = play::kRigSpeed;
                         self.z1 = kFlameHeight;
                       },
                   .on_draw = draw_flame,
                   .on_timer = {destroy_self}});
  r.add({.name = "obj_fire",
         .depth = core::kDepthFlame,
         .on_create =
             [](World& w, Instance& self) {
               self.z1 = 0;
               w.set_timer(self, 0, kPrototypeFlameLife);
             },
         .on_step =
             [](World&, Instance& self) {
               self.speed = play::kRigSpeed;
               // This flame grows with each step, to 7, then 14 and so on until its timer fires,
               // where the other one jumps to its full height.
               self.z1 += kPrototypeFlameGrowth;
             },
         .on_draw = draw_flame,
         .on_timer = {destroy_self}});
  r.add({.name = "object167", .depth = core::kDepthOverlayBack, .on_draw = [](World& w, Instance&) {
           Draw& d = w.draw();
           begin_overlay(d);
           d.colour(Colour{});
           d.sprite("sprite26", 0, 0, 0);
           end_overlay(d);
         }});
  // Alpha falls by 0.01 a step, so the fade takes a hundred steps and the step after them changes
  // the room.
  r.add({.name = "effec_room",
         .depth = core::kDepthOverlayBack,
         .on_create = [](World&, Instance& self) { self.alpha = 1; },
         .on_step =
             [](World& w, Instance& self) {
               // Sums of hundredths drift; what is left after the hundredth step counts as 0.
               if (self.alpha > 1e-9) self.alpha -= 0.01;
               else w.goto_room("room_ini_cinta");
             },
         .on_draw =
             [](World& w, Instance& self) {
               Draw& d = w.draw();
               // Alpha goes back to 1 after the rectangle, or whatever is drawn next would be
               // faded too. The rectangle uses the colour and projection already in force.
               d.alpha(self.alpha);
               d.rect(0, 0, w.room().width, w.room().height);
               d.alpha(1);
             }});
}

// The positions given here do not place the pictures: the flash is drawn from kFlashPlaces and the
// sparks from the lane's spark_x and self.maju.
void show_tap_hit(World& w, int lane, const Instance& fret) {
  w.create(g_flash[lane], fret.x, fret.y);
  w.create(g_sparks[lane], 0, 0);
}

void show_flame(World& w, int lane, const Instance& fret) {
  // Unlike the flash, the flame is drawn at its own position, so the fret's place matters here.
  // The y offset differs by lane.
  w.create(g_flame, fret.x - 5, fret.y + play::kLanes[static_cast<size_t>(lane)].flame_offset_y);
}

}  // namespace lajur::feedback
