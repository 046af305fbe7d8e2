/*
 * Runs the audio part of the calibration and holds the pieces it shares with the display part.
 * Both work on the `calibrating` state in the globals: each step here waits for the click track,
 * feeds presses to its tap timing and ends in a result or in too few taps, while texts and buttons
 * follow its phase. Nudges touch only this working state; accepting stores it and goes on to the
 * display room, and a retry enters the room afresh. Buttons made by button() also join a list from
 * which the focus takes its targets.
 */
#include "menus/calibration.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "core/catalogue.hpp"
#include "core/focus.hpp"
#include "core/globals.hpp"
#include "core/layers.hpp"
#include "core/saved_files.hpp"
#include "menus/calibration_parts.hpp"
#include "menus/menu_art.hpp"
#include "platform/device/input.hpp"
#include "platform/draw/screen.hpp"
#include "platform/engine/world.hpp"
#include "platform/sound/sound.hpp"

namespace lajur::menus {

namespace calibration {

using Phase = core::CalibrationScreen::Phase;

namespace {
std::vector<ButtonDesc>& buttons_made() {
  static std::vector<ButtonDesc> made;
  return made;
}
}  // namespace

void shown_buttons(World& w, core::FocusItems& items) {
  std::vector<Instance*> shown;
  // The list holds the buttons of both parts, and one of the other part may also call itself
  // shown; only those with instances to visit get in.
  for (const ButtonDesc& b : buttons_made())
    if (b.shown(w)) w.each(w.kind_id(b.name), [&](Instance& i) { shown.push_back(&i); });
  // Tops are compared exactly, so buttons meant as one row must share the same y1 to be ordered
  // left to right.
  std::stable_sort(shown.begin(), shown.end(), [&](Instance* a, Instance* b) {
    const Box ba = w.bounds(*a), bb = w.bounds(*b);
    return ba.y1 < bb.y1 || (ba.y1 == bb.y1 && ba.x1 < bb.x1);
  });
  for (Instance* i : shown) items.push_back(core::tap_item(w, *i));
}

KindDesc button(const ButtonDesc& b) {
  buttons_made().push_back(b);
  // Over the highway, a button draws above the play overlay's frame.
  KindDesc d{.name = b.name,
             .box = Box{0, 0, b.w, b.h},
             .depth = b.overlay ? core::kDepthLoadingText : core::kDepthRoomItem,
             .sprite = b.picture};
  // The description is captured by copy, since callers pass temporaries and the handlers outlive
  // this call.
  d.on_draw = [b](World& w, Instance& self) {
    if (!b.shown(w)) return;
    Draw& d = w.draw();
    if (b.overlay) {
      d.ortho(0, 0, screen::kOverlayWidth, screen::kOverlayHeight);
      // Without this the highway's depth could hide the button. The test goes back on afterwards
      // for whatever is drawn next.
      d.depth_test(false);
    }
    d.colour(kWhite);
    d.sprite(b.picture, b.frame, self.x, self.y);
    if (b.overlay) d.depth_test(true);
  };
  d.on_touch_released = [b](World& w, Instance&) {
    // A hidden button still has its instance in the room, so a touch on its place must be turned
    // away here as well.
    if (!b.shown(w)) return;
    w.sound().play("button_sound", false, 0);
    b.act(w, b.frame);
  };
  return d;
}

std::string signed_ms(double ms) {
  // Rounding comes before the sign is chosen, so 0.4 reads "0 ms" and not "+0 ms".
  const long whole = std::lround(ms);
  char text[32];
  std::snprintf(text, sizeof text, whole > 0 ? "+%ld ms" : "%ld ms", whole);
  return text;
}

// Made to be called every step: a music_frame of 0 or more means the track has started, and
// nothing is played twice. Unavailable is final until the room is entered again and the phase is
// reset.
bool click_track_started(World& w) {
  core::CalibrationScreen& c = core::globals(w).calibrating;
  if (c.music_frame >= 0) return true;
  if (c.phase == Phase::Unavailable) return false;
  const Availability ready = w.sound().availability(core::kClickTrack);
  if (ready == Availability::kMissing) c.phase = Phase::Unavailable;
  if (ready != Availability::kReady) return false;
  w.sound().play(core::kClickTrack, false, 0);
  // The frame in which the track is started is the zero point for the taps, so taps have to be
  // given on the same frame count.
  c.music_frame = static_cast<long>(w.frame());
  c.taps = core::TapTiming(static_cast<double>(c.music_frame));
  c.phase = Phase::Tapping;
  return true;
}

// Always writes both offsets, so the part that does not change one must have loaded it into the
// working state beforehand.
void store(World& w) {
  core::Globals& g = core::globals(w);
  g.calibration = {core::clamp_offset(g.calibrating.audio_ms), core::clamp_offset(g.calibrating.display_ms)};
  core::write_calibration(w, g.calibration);
}

// Stores nothing itself. The display part's save calls store() first; the back key comes straight
// here, and nudges not yet stored are lost.
void leave(World& w) {
  w.sound().stop(core::kClickTrack);
  w.goto_room("room_setting");
}

namespace {

// [SECTION] Taps

// The earliest press of this frame, by any key but the back key, or finger.
std::optional<double> tap_in_this_frame(World& w) {
  const Input& in = w.input();
  std::optional<double> at;
  auto earliest = [&at](double t) { at = at ? std::min(*at, t) : t; };
  for (int k = 0; k < kKeyCount; ++k) {
    const Key key = static_cast<Key>(k);
    if (key != Key::Back && in.pressed(key)) earliest(in.pressed_at(key));
  }
  for (const Finger& f : in.fingers())
    if (f.went_down) earliest(f.at);
  if (!at) return std::nullopt;
  // The times are offsets within the frame: presses at 0.25 and 0.6 in frame 600 make one tap at
  // 600.25.
  return static_cast<double>(w.frame()) + *at;
}

// Half the taps are enough for a result when the clicks run out.
void finish_taps(World& w) {
  core::CalibrationScreen& c = core::globals(w).calibrating;
  w.sound().stop(core::kClickTrack);
  const core::SteadyOffsets r = c.taps.result();
  // With 16 taps wanted, 8 kept are enough and 7 are not.
  if (r.kept < core::kTapsWanted / 2) {
    c.phase = Phase::TooFew;
    return;
  }
  // Rounded to whole milliseconds, so the value shown is the value stored and the nudges move it
  // in whole steps.
  c.audio_ms = static_cast<double>(std::lround(r.mean_ms));
  c.phase = Phase::Result;
}

void listen(World& w, Instance&) {
  core::CalibrationScreen& c = core::globals(w).calibrating;
  // The start may move the phase to Tapping within this same call, so it has to come before the
  // phase is tested. It stays true after the taps are finished, and the phase test then ends the
  // listening.
  if (!click_track_started(w) || c.phase != Phase::Tapping) return;
  if (const std::optional<double> t = tap_in_this_frame(w)) c.taps.tap(*t);
  // Checked after the tap is added, so a press in the last frame still counts.
  if (c.taps.enough() || c.taps.over(static_cast<double>(w.frame()))) finish_taps(w);
}

// [SECTION] Texts

constexpr double kTextX = 40, kWrap = 560;

void draw_texts(World& w, Instance&) {
  const core::CalibrationScreen& c = core::globals(w).calibrating;
  draw_text(w, kWhite, "KALIBRASI AUDIO", kTextX, 80, "font5");
  draw_text(w, kWhite,
            "Dengarkan bunyi klik, lalu ketuk layar atau tekan tombol apa saja tepat pada setiap klik. "
            "Setelah 16 ketukan, Lajur menghitung berapa lama suara dan ketukan Anda sampai di permainan.",
            kTextX, 150, "font4", kWrap);
  char line[64];
  switch (c.phase) {
    case Phase::Loading: draw_text(w, kWhite, "Memuat bunyi klik . . .", kTextX, 360, "font2"); break;
    case Phase::Tapping: {
      // Capped, so the count never reads more than the number wanted.
      const size_t kept = std::min(c.taps.result().kept, core::kTapsWanted);
      std::snprintf(line, sizeof line, "Ketukan: %zu / %zu", kept, core::kTapsWanted);
      draw_text(w, kWhite, line, kTextX, 360, "font5");
      break;
    }
    case Phase::Result: {
      const core::SteadyOffsets r = c.taps.result();
      draw_text(w, kWhite, "Offset audio: " + signed_ms(c.audio_ms), kTextX, 340, "font5");
      std::snprintf(line, sizeof line, "Sebaran %ld ms, %zu ketukan dibuang", std::lround(r.spread_ms), r.dropped);
      draw_text(w, kWhite, line, kTextX, 400, "font4");
      draw_text(w, kWhite, "Geser bila perlu:", kTextX, 470, "font4");
      break;
    }
    case Phase::TooFew:
      draw_text(w, kWhite, "Ketukan terlalu sedikit atau tidak tepat. Coba lagi.", kTextX, 360, "font4", kWrap);
      break;
    case Phase::Unavailable: draw_text(w, kWhite, kClicksUnavailable, kTextX, 360, "font4", kWrap); break;
  }
}

// [SECTION] Buttons

bool result_shown(World& w) { return core::globals(w).calibrating.phase == Phase::Result; }
bool retry_shown(World& w) {
  const Phase p = core::globals(w).calibrating.phase;
  return p == Phase::Result || p == Phase::TooFew;
}

void nudge_audio(World& w, int index) {
  core::CalibrationScreen& c = core::globals(w).calibrating;
  // Clamped on every press, so presses beyond the limit do not pile up and the first one back
  // takes effect at once.
  c.audio_ms = core::clamp_offset(c.audio_ms + kNudges[static_cast<size_t>(index)]);
}

void choose(World& w, int choice) {
  if (choice == kRetry) {
    // Entering the same room again runs enter(), which throws away the taps and the result.
    w.goto_room(kCalibrationRoom);
    return;
  }
  store(w);
  w.goto_room(kDisplayCalibrationRoom);
}

void register_buttons(Registry& r) {
  // i is both the frame of the button's picture and the index into kNudges, so the picture's
  // frames must stand in the order of that array.
  for (int i = 0; i < static_cast<int>(kNudges.size()); ++i)
    r.add(button(
        {"kalibrasi_geser" + std::to_string(i + 1), "kalibrasi_geser", i, 130, 60, false, result_shown, nudge_audio}));
  r.add(button({"kalibrasi_ulangi", "kalibrasi_pilih", kRetry, 250, 60, false, retry_shown, choose}));
  r.add(button({"kalibrasi_terima", "kalibrasi_pilih", kAccept, 250, 60, false, result_shown, choose}));
}

void enter(World& w) {
  core::Globals& g = core::globals(w);
  w.draw().set_3d(false);
  // A song may still be playing on from its result room.
  core::all_music_stop(w);
  g.calibrating = core::CalibrationScreen{};
  // Carried over because accepting the audio result stores both offsets; without it the saved
  // display offset would be overwritten. The audio offset is measured anew.
  g.calibrating.display_ms = g.calibration.display_ms;
  // Only asks for the track; listen() checks each step whether it is ready.
  w.sound().preload(core::kClickTrack);
}

}  // namespace

}  // namespace calibration

void register_calibration(Registry& r) {
  using namespace calibration;
  r.add_creation_code(kCalibrationRoom, enter);
  // The clicks are stopped as the room ends, so this holds for every way out, including accept and
  // retry.
  r.add({.name = "kalibrasi_audio",
         .depth = core::kDepthRoomText,
         .on_step = listen,
         .on_draw = draw_texts,
         .on_room_end = [](World& w, Instance&) { w.sound().stop(core::kClickTrack); },
         .on_key_pressed = {{Key::Back, [](World& w, Instance&) { leave(w); }}}});
  register_buttons(r);
  register_display_part(r);
  r.add(screen_focus("fokus_kalibrasi", {.list = shown_buttons}));
  r.add(screen_focus("fokus_kalibrasi_layar", {.list = shown_buttons, .overlay = true}));
  // The way in, on the settings screen.
  KindDesc entry = picture_button("tombol_kalibrasi", "btn_kalibrasi", 260, 60);
  entry.on_touch_released = [](World& w, Instance&) {
    w.sound().play("button_sound", false, 0);
    w.goto_room(kCalibrationRoom);
  };
  r.add(std::move(entry));
}

}  // namespace lajur::menus
