/*
 * Registers the kinds that make up the track and keeps their ids in one shared table, which the
 * handlers and the hit rules read. The chart stands still while the frets, window, miss line and
 * camera run along +x at speeds the mover sets anew each step, 0 while paused. Chart objects are
 * put to sleep when the window is created; it wakes them as it nears, and their own step then
 * shows them. register_rig must run before rig_kinds() or set_rig_back_for is of use.
 */
#include "play/rig.hpp"

#include "core/globals.hpp"
#include "platform/draw/draw.hpp"
#include "platform/engine/world.hpp"
#include "play/constants.hpp"
#include "play/lanes.hpp"
#include "play/track_drawing.hpp"

namespace lajur::play {

namespace {

RigKinds g_rig;

constexpr lajur::Box box_of(const play::Box& b) { return {b.x1, b.y1, b.x2, b.y2}; }

// Depths: the camera's projection first, then the 3D track, then the overlay.
constexpr int kCameraDepth = 1000;
constexpr int kTrackDepth = 0;

void mover_step(World& w, Instance&) {
  const bool paused = core::globals(w).jalan == 1;
  w.each_in(g_rig.running, [&](Instance& i) { i.speed = paused ? 0 : kRigSpeed; });
  // A flashing fret stands and runs with the rest: one that ran on through a
  // pause would take its lane's notes early for the rest of the song.
  w.each_in(g_rig.flashing, [&](Instance& i) { i.speed = paused ? 0 : kRigSpeed; });
  // Friction takes 0.2 of this 2.2 and leaves the rig's 2.0, so the camera keeps its distance to
  // the frets.
  if (Instance* cam = w.first(g_rig.camera)) cam->speed = paused ? 0 : kCameraSpeed;
}

void camera_create(World& w, Instance& self) {
  const core::Globals& g = core::globals(w);
  self.friction = kCameraFriction;
  w.draw().set_3d(true);
  w.draw().set_render_state(RenderState{});
  // Each flag that is set moves the camera back by its own number, and they add up: the second and
  // third together give 5 units, from x 25.5 to 20.5.
  for (int n = 1; n <= 5; ++n)
    if (g.ccm[n - 1] == 1) self.x -= n;
  self.z = 10;
  self.zdirection = -0.2;
}

// Wakes 80 units ahead, beyond the 75.5 at which a note's box comes within 70 of the window's.
// With a shorter reach notes would show late.
void window_step(World& w, Instance& self) { w.wake_region(self.x - 500, self.y - 1000, self.x + 80, self.y + 1000); }

// Every active chart object, every frame: the visibility rule, then it stands.
void chart_object_step(World& w, Instance& self, bool near_start_shows) {
  // Nothing hides a chart object again, so a shown one only stands.
  if (!self.visible) {
    if (Instance* window = w.first(g_rig.window))
      if (w.box_distance(self, *window) < 70) self.visible = true;
    // Objects near the start lie too far behind the window for the rule above: with the window at
    // 224, a note at x 100 is 119.5 away from it, box to box.
    if (near_start_shows && self.x <= 200) self.visible = true;
  }
  self.speed = 0;
}

void add_chart_kinds(Registry& r) {
  r.add({.name = std::string(kTapFamily)});
  r.add({.name = std::string(kLongFamily)});
  for (int lane = 0; lane < kLaneCount; ++lane) {
    const LaneNames& l = kLanes[lane];
    const bool green = lane == kGreen;
    r.add({.name = std::string(l.tap_note),
           .parent = std::string(kTapFamily),
           .box = box_of(kNoteBox),
           .depth = kTrackDepth,
           .visible = false,
           .param = lane,
           .on_step = [green](World& w, Instance& i) { chart_object_step(w, i, !green); },
           .on_draw = draw_note});
    r.add({.name = std::string(l.long_note),
           .parent = std::string(kLongFamily),
           .box = box_of(kNoteBox),
           .depth = kTrackDepth,
           .visible = false,
           .param = lane,
           .on_step = [](World& w, Instance& i) { chart_object_step(w, i, true); },
           .on_draw = draw_note});
    r.add({.name = std::string(l.trail),
           .box = box_of(kTrailBox),
           .depth = kTrackDepth,
           .visible = false,
           .param = lane,
           .on_step = [](World& w, Instance& i) { chart_object_step(w, i, true); },
           .on_draw = draw_trail});
  }
}

void add_fret_kinds(Registry& r) {
  for (int lane = 0; lane < kLaneCount; ++lane) {
    const LaneNames& l = kLanes[lane];
    // Idle and held frets have a single frame; the flash gets kFlashFrames of them, and the end of
    // that animation is what brings the fret back to idle.
    const KindDesc fret{.box = box_of(kFretBox), .depth = kTrackDepth, .frames = 1, .image_speed = 1, .param = lane};
    KindDesc idle = fret, held = fret, flash = fret;
    idle.name = l.idle_fret;
    idle.on_draw = draw_idle_fret;
    held.name = l.held_fret;
    held.on_draw = draw_pressed_fret;
    flash.name = l.flash_fret;
    flash.frames = kFlashFrames;
    flash.on_draw = draw_pressed_fret;
    r.add(std::move(idle));
    r.add(std::move(held));
    r.add(std::move(flash));
  }
}

}  // namespace

void register_rig(Registry& r) {
  add_chart_kinds(r);
  add_fret_kinds(r);
  r.add({.name = "obj_player",
         .depth = kCameraDepth,
         .camera = true,
         .on_create = camera_create,
         .on_draw = draw_camera});
  // The create handler reads g_rig.chart when a window is made, not here, where the set is not
  // filled yet.
  r.add({.name = "object46",
         .box = box_of(kWindowBox),
         .visible = false,
         .on_create = [](World& w, Instance&) { w.sleep_all(g_rig.chart); },
         .on_step = window_step});
  r.add({.name = "batas_akhir", .box = box_of(kMissLineBox), .visible = false});
  r.add({.name = "obj_lantai",
         .depth = kTrackDepth + 10,
         .on_step = [](World&, Instance& i) { i.speed = 0; },
         .on_draw = draw_floor});
  r.add({.name = "diujung_jalan2", .on_step = mover_step});
  r.add({.name = "obj_pindah_room", .box = box_of(kEndMarkerBox), .visible = false});

  // The ids are looked up by name, so this comes after the kinds are added.
  RigKinds& k = g_rig;
  k.camera = r.find("obj_player");
  k.window = r.find("object46");
  k.miss_line = r.find("batas_akhir");
  k.floor = r.find("obj_lantai");
  k.mover = r.find("diujung_jalan2");
  k.end_marker = r.find("obj_pindah_room");
  k.tap_family = r.find(kTapFamily);
  k.long_family = r.find(kLongFamily);
  // The camera is left out of the running set because it needs its own speed. The frets set takes
  // in all three states, so that a fret is found whatever it is doing.
  std::vector<std::string_view> running = {"object46", "batas_akhir"}, flashing, frets;
  for (int lane = 0; lane < kLaneCount; ++lane) {
    const LaneNames& l = kLanes[lane];
    k.tap[lane] = r.find(l.tap_note);
    k.long_note[lane] = r.find(l.long_note);
    k.trail[lane] = r.find(l.trail);
    k.idle[lane] = r.find(l.idle_fret);
    k.held[lane] = r.find(l.held_fret);
    k.flash[lane] = r.find(l.flash_fret);
    running.push_back(l.idle_fret);
    running.push_back(l.held_fret);
    flashing.push_back(l.flash_fret);
    frets.insert(frets.end(), {l.idle_fret, l.held_fret, l.flash_fret});
  }
  k.chart = r.set_of(chart_kind_names());
  k.running = r.set_of(running);
  k.flashing = r.set_of(flashing);
  k.frets = r.set_of(frets);
}

const RigKinds& rig_kinds() { return g_rig; }

void set_rig_back_for(World& w, double audio_ms) {
  if (audio_ms == 0) return;
  // 100 ms gives 0.1 * 2 * 60 = 12 units, so the frets reach each note 6 frames later; a negative
  // value moves them forward. The chart stays where it is, while camera, window and miss line move
  // along with the frets to keep their distances.
  const double back = audio_ms / 1000 * kRigSpeed * kFramesPerSecond;
  auto move = [back](Instance& i) {
    i.x -= back;
    i.xstart -= back;
  };
  w.each_in(g_rig.frets, move);
  for (KindId k : {g_rig.camera, g_rig.window, g_rig.miss_line}) w.each(k, move);
}

std::vector<std::string_view> chart_kind_names() {
  std::vector<std::string_view> names;
  for (const LaneNames& l : kLanes) names.insert(names.end(), {l.tap_note, l.long_note, l.trail});
  return names;
}

// The mover and the end marker are not placed here: a room needs a mover as well before the speeds
// are set, and a marker where its song ends.
std::vector<PlacedInstance> rig_layout() {
  std::vector<PlacedInstance> v;
  v.push_back({"obj_player", kCameraX, kTrackCentreY});
  v.push_back({"obj_lantai", kFloorX, kFloorY});
  for (int lane = 0; lane < kLaneCount; ++lane)
    v.push_back({std::string(kLanes[lane].idle_fret), kFretX, kLaneY[lane]});
  v.push_back({"object46", kWindowX, kTrackCentreY});
  v.push_back({"batas_akhir", kMissLineX, kTrackCentreY});
  return v;
}

}  // namespace lajur::play
