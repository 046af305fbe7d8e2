#include "song/song_room.hpp"

#include <array>
#include <string>

#include "core/catalogue.hpp"
#include "core/controls.hpp"
#include "core/globals.hpp"
#include "core/layers.hpp"
#include "feedback/overlay_draw.hpp"
#include "feedback/play_overlay.hpp"
#include "platform/device/input.hpp"
#include "platform/draw/screen.hpp"
#include "platform/engine/world.hpp"
#include "platform/sound/sound.hpp"
#include "play/rig.hpp"

namespace lajur::song {

namespace {

struct TouchKeyPlace {
  core::TouchKeyHandle handle;
  double x, y, w, h;
  int lane;  // the lane it drives, or -1
  char key;  // what it acts as otherwise
};
// In the order they are added: the lane keys (red first), Y and T, then Z X C.
constexpr std::array<TouchKeyPlace, 10> kTouchKeys = {{
    {core::kMerahhh, 173, 540, 70, 500, 1, 0},
    {core::kHijau, 30, 540, 120, 500, 0, 0},
    {core::kKuning, 270, 540, 72, 500, 2, 0},
    {core::kBiru, 370, 540, 72, 500, 3, 0},
    {core::kOranye, 465, 540, 72, 500, 4, 0},
    {core::kFb, 100, 640, 110, 200, -1, 'Y'},
    {core::kTw, 440, 640, 110, 200, -1, 'T'},
    {core::kRumah, 110, 360, 90, 200, -1, 'Z'},
    {core::kUlang, 280, 360, 90, 200, -1, 'X'},
    {core::kMulailagi, 450, 360, 90, 200, -1, 'C'},
}};

// A lane key drives its lane whatever the player's keys are. Flipped, each
// lane's own rectangle is mirrored with the highway, so it still lies under
// the lane it drives.
void add_touch_keys(World& w, size_t from, size_t to) {
  core::Globals& g = core::globals(w);
  for (size_t i = from; i < to; ++i) {
    const TouchKeyPlace& t = kTouchKeys[i];
    const bool lane = t.lane >= 0;
    const double x = lane && g.controls.lefty ? screen::kWidth - t.x - t.w : t.x;
    g.touch_key[t.handle] = w.input().add_touch_key(x, t.y, t.w, t.h, lane ? core::lane_key(t.lane) : key_of(t.key));
  }
}

void song_room_setup(World& w, bool marks_active) {
  core::Globals& g = core::globals(w);
  w.input().set_touch_space(screen::kWidth, screen::kHeight);
  add_touch_keys(w, 0, 7);
  if (marks_active) {
    g.active.fill(0);
    if (w.room().slot >= 0) g.active[static_cast<size_t>(w.room().slot)] = 1;
  }
  core::clear_all_scores(w);
  g.combo = g.tinggal = g.dapat = 0;
  g.timing.clear();
  // The last song may still be playing on from its result room: one song at a time.
  core::all_music_stop(w);
  core::all_music_gain(w, 1);
  if (w.room().slot >= 0) w.sound().preload(core::slot(w.room().slot).music);
  play::set_rig_back_for(w, g.calibration.audio_ms);
  add_touch_keys(w, 7, 10);
  if (g.run.frame_rate_readout) w.create("check_fps", 0, 0);
}

// [SECTION] The loading screen

// Where the loading screen says that the song's music cannot be had
// (overlay units): on a dark plate over the far end of the highway, clear of
// the read-outs at the left and of "Loading".
constexpr Colour kUnavailableColour = Colour::hex(0xFF8080), kUnavailablePlate = Colour::hex(0x080A22);
constexpr double kUnavailablePlateAlpha = 0.9;
constexpr double kUnavailableX1 = 96, kUnavailableY1 = 140, kUnavailableX2 = 624, kUnavailableY2 = 206;
constexpr double kUnavailableMargin = 20, kUnavailableTop = 10;
// How long the word stays when the waiting at frame 300 found the music missing.
constexpr int kUnavailableReadFrames = 180;

void say_music_unavailable(Draw& d) {
  d.colour(kUnavailablePlate);
  d.alpha(kUnavailablePlateAlpha);
  d.rect(kUnavailableX1, kUnavailableY1, kUnavailableX2, kUnavailableY2);
  d.alpha(1);
  d.colour(kUnavailableColour);
  d.rect(kUnavailableX1, kUnavailableY1, kUnavailableX2, kUnavailableY1 + 1);
  d.rect(kUnavailableX1, kUnavailableY2 - 1, kUnavailableX2, kUnavailableY2);
  d.text(core::kMusicUnavailable, kUnavailableX1 + kUnavailableMargin, kUnavailableY1 + kUnavailableTop, "font_loading",
         kUnavailableX2 - kUnavailableX1 - 2 * kUnavailableMargin);
}

void draw_in_overlay(World& w, const std::function<void(Draw&)>& draw) {
  Draw& d = w.draw();
  feedback::begin_overlay(d);
  d.colour(Colour{});
  draw(d);
  feedback::end_overlay(d);
}

void register_loading_screen(Registry& r) {
  r.add({.name = "obj_hitam", .depth = core::kDepthLoading, .on_draw = [](World& w, Instance&) {
           draw_in_overlay(w, [](Draw& d) { d.background("tesyu", 0, 0); });
           feedback::draw_touch_marks(w);
         }});
  r.add({.name = "text_loading", .depth = core::kDepthLoadingText, .on_draw = [](World& w, Instance&) {
           const bool unavailable = core::music_unavailable(w, w.room().slot);
           draw_in_overlay(w, [unavailable](Draw& d) {
             d.text("Loading . . .", 200, 430, "font_loading");
             if (unavailable) say_music_unavailable(d);
           });
         }});
  constexpr double kIconX[] = {420, 490, 560};
  for (int i = 0; i < 3; ++i)
    r.add({.name = "gitar" + std::to_string(i + 1),
           .depth = core::kDepthLoadingText,
           .on_draw = [x = kIconX[i]](World& w, Instance&) {
             draw_in_overlay(w, [x](Draw& d) { d.sprite("sprite5", 0, x, 385); });
           }});
}

// [SECTION] Intro controllers and starters

void remove_all(World& w, std::initializer_list<const char*> kinds) {
  for (const char* k : kinds) w.each(w.kind_id(k), [&](Instance& i) { w.destroy(i); });
}

void back_to_song_list(World& w) {
  w.draw().set_3d(false);
  w.goto_room("list_lagu");
}

// The intro, frame for frame: icons light up every 30 frames, a 120-frame
// cycle, until the loading screen ends at frame 300 and the starter comes.
// The loading screen lasts until the music can start at once: at frame 300
// it waits, a frame at a time, with the icons going on, so that the rig
// never runs without its music. A music that cannot be had is not played
// silently: the loading screen says so, and the song list comes back, at
// frame 300 or, when the waiting found it missing, after the word had time
// to be read.
KindDesc intro_controller(std::string name, std::string starter, std::string music, bool sleep_chart_again) {
  KindDesc d{.name = std::move(name), .visible = false};
  d.on_create = [](World& w, Instance& self) {
    w.set_timer(self, 0, 20);
    w.set_timer(self, 5, kLoadingFrames);
    w.create("obj_hitam", 0, 0);
    w.create("text_loading", 0, 0);
  };
  d.on_timer[0] = [](World& w, Instance& self) {
    w.create("gitar1", 0, 0);
    w.set_timer(self, 1, 30);
  };
  d.on_timer[1] = [](World& w, Instance& self) {
    w.create("gitar2", 0, 0);
    w.set_timer(self, 2, 30);
  };
  d.on_timer[2] = [](World& w, Instance& self) {
    w.set_timer(self, 3, 30);
    w.create("gitar3", 0, 0);
  };
  d.on_timer[3] = [](World& w, Instance& self) {
    remove_all(w, {"gitar1", "gitar2", "gitar3"});
    w.set_timer(self, 4, 10);
  };
  d.on_timer[4] = [](World& w, Instance& self) { w.set_timer(self, 0, 20); };
  d.on_timer[6] = [](World& w, Instance&) { back_to_song_list(w); };
  d.on_timer[5] = [starter = std::move(starter), music = std::move(music), sleep_chart_again](World& w,
                                                                                              Instance& self) {
    const Availability ready = w.sound().availability(music);
    if (ready == Availability::kLoading) return w.set_timer(self, 5, 1);
    if (ready == Availability::kMissing) {
      if (w.room_frame() == kLoadingFrames) return back_to_song_list(w);
      return w.set_timer(self, 6, kUnavailableReadFrames);
    }
    remove_all(w, {"gitar1", "gitar2", "gitar3"});
    w.destroy(self);
    w.create(starter, 0, 0);
    remove_all(w, {"text_loading", "obj_hitam"});
    if (sleep_chart_again) w.sleep_all(play::rig_kinds().chart);
  };
  return d;
}

KindDesc starter(std::string name, std::string music) {
  KindDesc d{.name = std::move(name), .visible = false};
  d.on_create = [](World& w, Instance& self) {
    w.set_timer(self, 1, kMusicAfterStarter);
    w.set_timer(self, 0, kRigAfterStarter);
  };
  // The music starts before the pause trigger comes, so that a pause in this
  // very frame finds it playing and pauses it.
  d.on_timer[1] = [music = std::move(music)](World& w, Instance&) {
    w.sound().play(music, false, 0);
    w.create("tombol_back", 0, 0);
  };
  // Paused in the frame before, the lane input waits for the resume, which makes it.
  d.on_timer[0] = [](World& w, Instance& self) {
    if (w.count(w.kind_id("tombol_pause")) == 0) w.create("control_tombol", 0, 0);
    w.change_kind(self, play::rig_kinds().mover);
  };
  return d;
}

}  // namespace

void register_song_rooms(Registry& r) {
  r.add_creation_code("song_room", [](World& w) { song_room_setup(w, true); });
  // The generic start leaves the active flags as the last song room set them.
  r.add_creation_code("generic_song_room", [](World& w) { song_room_setup(w, false); });
  register_loading_screen(r);
  for (int s = 0; s < core::kPlayableCount; ++s) {
    const core::SongSlot& slot = core::slot(s);
    r.add(intro_controller(std::string(slot.intro), std::string(slot.starter), std::string(slot.music), false));
    r.add(starter(std::string(slot.starter), std::string(slot.music)));
  }
  r.add(intro_controller("object276", "object277", "flame", true));
  r.add(starter("object277", "flame"));
}

}  // namespace lajur::song
