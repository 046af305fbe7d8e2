/*
 * Switches a running song between playing and paused by changing one controller instance between
 * two kinds. As tombol_back it waits for the Back key or a suspension; pausing turns it into
 * tombol_pause, whose key releases leave, restart or resume. The globals' jalan is 1 while paused,
 * and each of these three ways out sets it back to 0. Focus on an overlay button ends in the same
 * key handlers.
 */
#include "song/pause.hpp"

#include "core/catalogue.hpp"
#include "core/focus.hpp"
#include "core/globals.hpp"
#include "core/layers.hpp"
#include "core/share_links.hpp"
#include "feedback/overlay_draw.hpp"
#include "platform/device/device.hpp"
#include "platform/device/input.hpp"
#include "platform/draw/draw.hpp"
#include "platform/engine/world.hpp"
#include "platform/sound/sound.hpp"

namespace lajur::song {

namespace {

void remove_all(World& w, const char* kind) {
  w.each(w.kind_id(kind), [&](Instance& i) { w.destroy(i); });
}

// Pausing halts the music, puts up the overlay and removes control_tombol, the lane input. Since
// the trigger itself changes kind, its step handler no longer runs and a lasting suspension pauses
// only once. The starter in song_room.cpp counts tombol_pause to know that control_tombol must
// wait for the resume.
void pause(World& w, Instance& trigger) {
  core::all_music_pause(w);
  core::globals(w).jalan = 1;
  w.create("obj_pause", 0, 0);
  w.create("back_pause", 0, 0);
  w.change_kind(trigger, "tombol_pause");
  remove_all(w, "control_tombol");
}

void back_to_song_list(World& w, Instance&) {
  core::all_music_stop(w);
  // The song room draws in 3D; the mode is turned off before the list room is entered.
  w.draw().set_3d(false);
  core::globals(w).jalan = 0;
  w.goto_room("list_lagu");
}

void restart(World& w, Instance&) {
  w.sound().play("button_sound", false, 0);
  core::all_music_stop(w);
  core::goto_active_song_room(w);
  core::globals(w).jalan = 0;
}

// Undoes pause step by step: the controller becomes the trigger again and control_tombol is made
// anew, also when the pause came before the starter had made one.
void resume(World& w, Instance& controller) {
  core::all_music_resume(w);
  core::globals(w).jalan = 0;
  remove_all(w, "obj_pause");
  remove_all(w, "back_pause");
  w.change_kind(controller, "tombol_back");
  w.create("control_tombol", 0, 0);
}

// The overlay's buttons, each drawn over the touch key it stands for; the
// share buttons only while the device is online. The pictures are 80 x 40
// overlay units with their origin in the middle.
struct PauseButton {
  const char* picture;
  double x, y;
  char key;
  bool online_only;
};
constexpr PauseButton kButtons[] = {
    {"sprite27", 150, 240, 'Z', false},    {"sprite29", 325, 240, 'X', false},   {"sprite28", 500, 240, 'C', false},
    {"spr_facebook", 150, 370, 'Y', true}, {"spr_twitter", 500, 370, 'T', true},
};
constexpr double kButtonHalfW = 40, kButtonHalfH = 20;
// An index into kButtons: 2 is the 'C' button, which resumes.
constexpr int kResumeButton = 2;

void draw_pause_buttons(World& w, Instance&) {
  Draw& d = w.draw();
  feedback::begin_overlay(d);
  d.colour(Colour{});
  const bool online = w.device().network_connected();
  for (const PauseButton& b : kButtons)
    if (online || !b.online_only) d.sprite(b.picture, 0, b.x, b.y);
  feedback::end_overlay(d);
}

// [SECTION] Focus

// Enter on a button acts as its key's release does.
void release_of(World& w, Key key) {
  Instance* controller = w.first(w.kind_id("tombol_pause"));
  if (!controller) return;
  // Returns right after the handler, since resume changes the controller's kind and the list being
  // walked belongs to the kind it had.
  for (const KeyHandler& h : w.kind_of(*controller).desc.on_key_released)
    if (h.key == key) return h.run(w, *controller);
}

void pause_buttons(World& w, core::FocusItems& items) {
  const bool online = w.device().network_connected();
  for (const PauseButton& b : kButtons) {
    if (b.online_only && !online) continue;
    // The button at (150, 240) gets a ring from (110, 220) to (190, 260).
    const Box ring{b.x - kButtonHalfW, b.y - kButtonHalfH, b.x + kButtonHalfW, b.y + kButtonHalfH};
    items.push_back({ring, [key = key_of(b.key)](World& world) { release_of(world, key); }});
  }
}

// The link is built only when the key is released, and the network is asked again then, because
// the Y and T handlers stay registered whether or not their buttons are drawn.
Handler share(std::string (*link)()) {
  return [link](World& w, Instance&) {
    if (w.device().network_connected()) w.device().open_url(link());
  };
}

}  // namespace

void register_pause(Registry& r) {
  // Made during a frame's timers, the trigger runs no every-frame handler in
  // that frame: a suspension reported in it is seen at its creation instead.
  r.add({.name = "tombol_back",
         .visible = false,
         .on_create =
             [](World& w, Instance& self) {
               if (w.input().suspended()) pause(w, self);
             },
         .on_step =
             [](World& w, Instance& self) {
               if (w.input().suspended()) pause(w, self);
             },
         .on_key_pressed = {{Key::Back, pause}}});
  r.add({.name = "tombol_pause",
         .visible = false,
         .on_key_released = {{key_of('Z'), back_to_song_list},
                             {key_of('X'), restart},
                             {key_of('C'), resume},
                             {key_of('Y'), share(core::first_share_link)},
                             {key_of('T'), share(core::second_share_link)}}});
  r.add({.name = "back_pause", .depth = core::kDepthPause, .on_draw = [](World& w, Instance&) {
           Draw& d = w.draw();
           feedback::begin_overlay(d);
           d.colour(Colour{});
           d.background("pause_back", 0, 0);
           feedback::end_overlay(d);
         }});
  KindDesc buttons{.name = "obj_pause", .depth = core::kDepthPauseButtons, .on_draw = draw_pause_buttons};
  core::add_focus(buttons, {.list = pause_buttons, .overlay = true, .first = kResumeButton});
  r.add(std::move(buttons));
  r.add({.name = "tombol_menu", .visible = false, .on_key_pressed = {{Key::Back, [](World& w, Instance&) {
                                                                        w.goto_room("menu");
                                                                      }}}});
}

}  // namespace lajur::song
