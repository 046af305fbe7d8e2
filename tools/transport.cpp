#include "tools/transport.hpp"

#include "core/globals.hpp"
#include "platform/engine/world.hpp"
#include "platform/sound/sound.hpp"
#include "play/constants.hpp"
#include "play/lanes.hpp"
#include "play/rig.hpp"
#include "tools/chart_saving.hpp"
#include "tools/laid_notes.hpp"
#include "tools/recording.hpp"

namespace lajur::tools {

namespace {

const play::RigKinds& k() { return play::rig_kinds(); }

// The idle frets and the activation window; the camera goes with them at its own speed.
KindSet g_transport, g_taps;

bool paused(World& w) { return core::globals(w).jalan == 1; }

// Signed: +1 forwards, -1 backwards, 0 stands. The camera's friction makes its
// larger speed move it as far as the frets.
void drive_transport(World& w, int sense) {
  w.each_in(g_transport, [&](Instance& i) { i.speed = sense * play::kRigSpeed; });
  if (Instance* cam = w.first(k().camera)) cam->speed = sense * play::kCameraSpeed;
}

void rewind(World& w) {
  w.each_in(g_transport, [](Instance& i) { i.x = i.xstart; });
  if (Instance* cam = w.first(k().camera)) cam->x = cam->xstart;
}

// The running update also drives the held frets and a miss line, as the mover does.
void running_update(World& w, Instance&) {
  if (paused(w)) return;
  w.each_in(k().running, [](Instance& i) { i.speed = play::kRigSpeed; });
  if (Instance* cam = w.first(k().camera)) cam->speed = play::kCameraSpeed;
}

void stop(World& w, Instance&) {
  drive_transport(w, 0);
  core::globals(w).jalan = 1;
}

void start_take(World& w, Instance&) {
  rewind(w);
  core::globals(w).jalan = 0;
  // Playing a sound that plays already starts it again from the top.
  w.sound().play(recording_music(w), false, 0);
}

void destroy_awake_taps(World& w, Instance&) {
  w.each_in(g_taps, [&](Instance& note) { w.destroy(note); });
}

KindDesc transport_kind() {
  KindDesc d{.name = "percobaan_2", .visible = false};
  d.on_create = [](World& w, Instance&) {
    if (!paused(w)) drive_transport(w, 1);
  };
  d.on_step = running_update;
  d.on_no_key = [](World& w, Instance&) {
    if (paused(w)) drive_transport(w, 0);
  };
  d.on_key_held = {{Key::Up, [](World& w, Instance&) { drive_transport(w, 1); }},
                   {Key::Down, [](World& w, Instance&) { drive_transport(w, -1); }}};
  d.on_key_pressed = {
      {key_of('Z'), stop},
      {key_of('X'), start_take},
      {Key::Space, [](World& w, Instance&) { rewind(w); }},
      {key_of('C'), [](World& w, Instance&) { w.sleep_all(g_taps); }},
      {Key::Ctrl, destroy_awake_taps},
      {key_of('B'), [](World& w, Instance&) { w.sound().stop(recording_music(w)); }},
      {key_of('P'), [](World& w, Instance&) { save_laid_chart(w); }},
  };
  d.on_room_end = [](World& w, Instance&) { end_session(w); };
  return d;
}

}  // namespace

void register_transport(Registry& r) {
  r.add(transport_kind());
  std::vector<std::string_view> transport = {"object46"}, taps;
  for (const play::LaneNames& l : play::kLanes) {
    transport.push_back(l.idle_fret);
    taps.push_back(l.tap_note);
  }
  g_transport = r.set_of(transport);
  g_taps = r.set_of(taps);
}

}  // namespace lajur::tools
