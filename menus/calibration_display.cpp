// The calibration's second part: the click track on the highway. Every
// click is a yellow note placed where the rig reaches it on the click, as a
// song's chart places what is heard; the yellow fret lights up as the note
// reaches it, the display offset earlier (a picture that reaches the eye
// late must be shown early). The rig runs behind the music by the audio
// offset just accepted, as in a song, so what matches here matches in play.
#include <cmath>
#include <cstdio>

#include "core/calibration.hpp"
#include "core/globals.hpp"
#include "core/layers.hpp"
#include "menus/calibration.hpp"
#include "menus/calibration_parts.hpp"
#include "menus/menu_art.hpp"
#include "platform/draw/screen.hpp"
#include "platform/engine/world.hpp"
#include "platform/sound/sound.hpp"
#include "play/chart_placement.hpp"
#include "play/lanes.hpp"
#include "play/rig.hpp"

namespace lajur::menus::calibration {

namespace {

using Phase = core::CalibrationScreen::Phase;

// A marker note, once it lit the fret.
constexpr double kLit = 1;
// Markers go before the miss line could count them.
constexpr double kGoneBehindFret = 10;

const play::LaneNames& yellow() { return play::kLanes[play::kYellow]; }

Instance* yellow_fret(World& w) {
  for (std::string_view kind : {yellow().idle_fret, yellow().held_fret, yellow().flash_fret})
    if (Instance* f = w.first(w.kind_id(kind))) return f;
  return nullptr;
}

void place_markers(World& w) {
  for (int k = 0; k < core::kClickCount; ++k) {
    const double at = core::kClickLeadSeconds + core::kClickBeatSeconds * k;
    w.create(yellow().tap_note, play::x_of_frame(play::frame_of_seconds(at)), play::kLaneY[play::kYellow]);
  }
}

void start(World& w, Instance& self) {
  if (core::globals(w).calibrating.music_frame >= 0) return;
  if (!click_track_started(w)) return;
  place_markers(w);
  // The rig leaves as the music's first frame ends, as in a song.
  w.set_timer(self, 0, 1);
}

// Where the fret and a marker meet, against now, in frames; the light comes the display offset early.
void light_markers(World& w, Instance&) {
  const core::CalibrationScreen& c = core::globals(w).calibrating;
  Instance* fret = yellow_fret(w);
  if (c.music_frame < 0 || !fret) return;
  const double early = c.display_ms / core::kMsPerFrame;
  w.each(w.kind_id(yellow().tap_note), [&](Instance& note) {
    const double frames_to_reach = (note.x - fret->x) / play::kRigSpeed;
    if (note.maju != kLit && frames_to_reach - early < 0.5) {
      note.maju = kLit;
      if (fret->kind == w.kind_id(yellow().idle_fret)) w.change_kind(*fret, yellow().flash_fret);
      w.create(yellow().colour_flash, 0, 0);
    }
    if (note.x < fret->x - kGoneBehindFret) w.destroy(note);
  });
}

// The clicks ran out: again from the top, with the offset as it stands.
void again_when_over(World& w, Instance&) {
  const core::CalibrationScreen& c = core::globals(w).calibrating;
  if (c.music_frame >= 0 && c.taps.over(static_cast<double>(w.frame()))) w.goto_room(kDisplayCalibrationRoom);
}

void draw_overlay_text(World& w, std::string_view text, double x, double y, std::string_view font, double wrap = 0) {
  Draw& d = w.draw();
  d.ortho(0, 0, screen::kOverlayWidth, screen::kOverlayHeight);
  d.depth_test(false);
  draw_text(w, kWhite, text, x, y, font, wrap);
  d.depth_test(true);
}

void draw_texts(World& w, Instance&) {
  const core::CalibrationScreen& c = core::globals(w).calibrating;
  draw_overlay_text(w, "KALIBRASI LAYAR", 40, 30, "font8");
  if (c.phase == Phase::Unavailable) {
    draw_overlay_text(w, kClicksUnavailable, 40, 60, "font_loading", 560);
    return;
  }
  draw_overlay_text(w, "Geser sampai fret kuning menyala tepat bersamaan dengan bunyi klik.", 40, 52, "font_loading",
                    560);
  draw_overlay_text(w, c.music_frame < 0 ? "Memuat bunyi klik . . ." : "Offset layar: " + signed_ms(c.display_ms), 40,
                    86, "font8");
}

bool started(World& w) { return core::globals(w).calibrating.music_frame >= 0; }

void nudge_display(World& w, int index) {
  core::CalibrationScreen& c = core::globals(w).calibrating;
  c.display_ms = core::clamp_offset(c.display_ms + kNudges[static_cast<size_t>(index)]);
}

void save(World& w, int) {
  store(w);
  leave(w);
}

void enter(World& w) {
  core::CalibrationScreen& c = core::globals(w).calibrating;
  c.phase = Phase::Loading;
  c.music_frame = -1;
  play::set_rig_back_for(w, core::globals(w).calibration.audio_ms);
  w.sound().preload(core::kClickTrack);
}

}  // namespace

void register_display_part(Registry& r) {
  r.add_creation_code(kDisplayCalibrationRoom, enter);
  KindDesc controller{.name = "kalibrasi_layar", .depth = core::kDepthLoadingText};
  controller.on_step = [](World& w, Instance& self) {
    start(w, self);
    again_when_over(w, self);
  };
  controller.on_end_step = light_markers;
  controller.on_draw = draw_texts;
  controller.on_timer[0] = [](World& w, Instance&) { w.create(play::rig_kinds().mover, 0, 0); };
  controller.on_room_end = [](World& w, Instance&) { w.sound().stop(core::kClickTrack); };
  controller.on_key_pressed = {{Key::Back, [](World& w, Instance&) { leave(w); }}};
  r.add(std::move(controller));
  for (int i = 0; i < static_cast<int>(kNudges.size()); ++i)
    r.add(button({"kalibrasi_layar_geser" + std::to_string(i + 1), "kalibrasi_geser_layar", i, 130, 30, true, started,
                  nudge_display}));
  r.add(button({"kalibrasi_simpan", "kalibrasi_pilih_layar", kSave, 250, 30, true, started, save}));
}

}  // namespace lajur::menus::calibration
