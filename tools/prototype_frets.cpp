/*
 * Builds frets that change kind to show their state: a lane key's press turns idle into held, its
 * release turns it back. In the yellow lane a held fret that meets a tap note destroys it and
 * becomes the flash, which returns to idle when its animation ends. The handlers find the next
 * kind in one shared table, filled at registration, so registering must come before placing.
 */
#include "tools/prototype_frets.hpp"

#include <string>

#include "core/layers.hpp"
#include "platform/draw/draw.hpp"
#include "platform/engine/world.hpp"
#include "platform/sound/sound.hpp"
#include "play/lanes.hpp"

namespace lajur::tools {

namespace {

struct PrototypeKinds {
  KindId idle[play::kLaneCount], held[play::kLaneCount];
  KindId flash = kNoKind;
};
// Handlers read this when they run, not when they are built, so idle can name held before held has
// an id.
PrototypeKinds g_kinds;

std::string idle_name(int lane) { return "tes_" + std::string(play::kLanes[lane].colour); }
std::string held_name(int lane) { return "aha_" + std::string(play::kLanes[lane].colour); }

// The fret's boxes of the same state, moved by the prototype's own position
// where a fret's are moved 3 units back.
void draw_prototype(World& w, Instance& self, bool pressed) {
  Draw& d = w.draw();
  const int texture = play::kLanes[static_cast<size_t>(w.kind_of(self).desc.param)].note_texture;
  d.colour(Colour{});
  d.alpha(1);
  d.transform(self.direction, {self.x, self.y, 0});
  // Pressing lowers the cap's top from 1.45 to 0.45, level with the base, whose far edge grows
  // from 3.5 to 4.2.
  d.box({1.5, -2.5, pressed ? 0.45 : 1.45}, {3.5, 2.5, 0}, texture);
  d.box({1.2, -2.7, 0.45}, {pressed ? 4.2 : 3.5, 2.7, 0}, play::kFretBaseTexture);
  d.reset_transform();
}

KindDesc prototype(std::string name, int lane, bool pressed, double speed) {
  const play::Box& b = play::kFretBox;
  // The lane travels in param, where drawing reads it back to pick the texture. Speed is set again
  // at every step, so a kind change takes effect at the next one: green moves at 2 while held and
  // stops once idle.
  return {.name = std::move(name),
          .box = lajur::Box{b.x1, b.y1, b.x2, b.y2},
          .depth = core::kDepthTrack,
          .frames = 1,
          .image_speed = 1,
          .param = lane,
          .on_step = [speed](World&, Instance& self) { self.speed = speed; },
          .on_draw = [pressed](World& w, Instance& self) { draw_prototype(w, self, pressed); }};
}

void take_tap_note(World& w, Instance& self, Instance& note) {
  w.destroy(note);
  w.create("obj_fire", self.x, self.y);
  for (const char* sound : kPrototypeSounds) w.sound().set_gain(sound, 1);
  // The flash has no overlap handler, so taking another note needs a return to idle and a new
  // press.
  w.change_kind(self, g_kinds.flash);
}

}  // namespace

void register_prototype_frets(Registry& r) {
  for (int lane = 0; lane < play::kLaneCount; ++lane) {
    const Key key = play::kLanes[lane].key;
    KindDesc idle = prototype(idle_name(lane), lane, false, 0);
    idle.on_key_pressed = {{key, [lane](World& w, Instance& self) { w.change_kind(self, g_kinds.held[lane]); }}};
    KindDesc held = prototype(held_name(lane), lane, true, kPrototypeHeldSpeed[lane]);
    held.on_key_released = {{key, [lane](World& w, Instance& self) { w.change_kind(self, g_kinds.idle[lane]); }}};
    if (lane == play::kYellow) held.on_overlap = {{std::string(play::kTapFamily), take_tap_note}};
    g_kinds.idle[lane] = r.add(std::move(idle));
    g_kinds.held[lane] = r.add(std::move(held));
  }
  KindDesc flash = prototype("ahe_kuning", play::kYellow, true, play::kRigSpeed);
  // As long as the fret's own flash.
  flash.frames = play::kFlashFrames;
  // The flash has no key handlers either, so a release during it goes unnoticed. It ends in idle
  // even if the key is still down.
  flash.on_animation_end = [](World& w, Instance& self) { w.change_kind(self, g_kinds.idle[play::kYellow]); };
  g_kinds.flash = r.add(std::move(flash));
}

void place_prototype_frets(World& w) {
  for (int lane = 0; lane < play::kLaneCount; ++lane)
    w.create(g_kinds.idle[lane], play::kFretX + kPrototypeAhead, play::kLaneY[lane]);
}

}  // namespace lajur::tools
