/*
 * Draws the fixed 2D layer around the highway: background, touch marks, two coloured panels and
 * the numeric read-outs. Each read-out fetches its value from the globals every time it draws, so
 * nothing has to notify it of a change. The panels work the other way: their colour is their kind,
 * and switch_panels changes that kind after a hit. Registration fills the panel ids and sets that
 * switch_panels relies on, so it has to come first.
 */
#include "feedback/play_overlay.hpp"

#include <string>

#include "core/catalogue.hpp"
#include "core/globals.hpp"
#include "core/layers.hpp"
#include "core/number_text.hpp"
#include "feedback/overlay_draw.hpp"
#include "platform/device/device.hpp"
#include "platform/engine/world.hpp"
#include "play/lanes.hpp"

namespace lajur::feedback {

namespace {

// Where and how one number is shown; width is the minimum digit count handed to core::zero_filled.
struct Readout {
  int width;
  double x, y;
  const char* font;
  std::uint32_t colour;
};
constexpr Readout kScoreReadout{8, 50, 95, "font9", 0x008000};
constexpr Readout kComboReadout{3, 518, 95, "font9", 0x008000};
constexpr Readout kMissesReadout{3, 20, 200, "debug", 0xFFFFFF};
constexpr Readout kHitsReadout{3, 20, 300, "debug", 0xFFFFFF};

void draw_readout(World& w, const Readout& r, double value) {
  Draw& d = w.draw();
  begin_overlay(d);
  d.colour(Colour::hex(r.colour));
  d.text(core::zero_filled(value, r.width), r.x, r.y, r.font);
  end_overlay(d);
}

void draw_picture(World& w, std::string_view picture, double x, double y) {
  Draw& d = w.draw();
  begin_overlay(d);
  d.sprite(picture, 0, x, y);
  end_overlay(d);
}

// The touch marks' strip stands at the overlay's foot, over the lane keys' rectangles.
constexpr double kTouchMarksY = 450;

// The sets find a panel whatever its present colour, and the arrays give the kind to change it to
// for a lane.
KindSet g_score_panels, g_combo_panels;
KindId g_score_panel[play::kLaneCount], g_combo_panel[play::kLaneCount];

void draw_frame_rate(World& w, Instance&) {
  Draw& d = w.draw();
  begin_overlay(d);
  d.colour(Colour::hex(0xFFFFFF));
  d.text(core::rate_text(w.device().frame_rate()), 300, 375, "debug");
  // The window's x is printed only when an "object46" is in the room, three times across the same
  // line as the frame rate.
  if (Instance* window = w.first(w.kind_id("object46"))) {
    const std::string x = core::plain_number(window->x);
    for (double at : {110.0, 210.0, 400.0}) d.text(x, at, 375, "debug");
  }
  end_overlay(d);
}

}  // namespace

void draw_touch_marks(World& w) {
  Draw& d = w.draw();
  begin_overlay(d);
  // The strip starts at x 0. With lefty on, lane_sprite draws it turned over from x 640, so its
  // marks stay over the mirrored touch rectangles.
  lane_sprite(d, core::globals(w).controls.lefty, "tanda_sentuh", 0, kTouchMarksY);
  end_overlay(d);
}

void register_play_overlay(Registry& r) {
  // The background goes first, since it would otherwise cover the touch marks drawn by the same
  // object.
  r.add({.name = "obj_hud", .depth = core::kDepthOverlayBack, .on_draw = [](World& w, Instance&) {
           draw_picture(w, "tesyu", 0, 0);
           draw_touch_marks(w);
         }});
  for (int lane = 0; lane < play::kLaneCount; ++lane) {
    const play::LaneNames& l = play::kLanes[lane];
    // The picture is captured by value because the handler outlives this loop. The two panels
    // differ only in picture and x: 0 for score, 443 for combo.
    g_score_panel[lane] =
        r.add({.name = std::string(l.score_panel),
               .depth = core::kDepthPanel,
               .param = lane,
               .on_draw = [pic = l.score_panel_picture](World& w, Instance&) { draw_picture(w, pic, 0, 60); }});
    g_combo_panel[lane] =
        r.add({.name = std::string(l.combo_panel),
               .depth = core::kDepthPanel,
               .param = lane,
               .on_draw = [pic = l.combo_panel_picture](World& w, Instance&) { draw_picture(w, pic, 443, 60); }});
  }
  // One read-out kind per song slot, each bound to its own entry of score, so the kind placed in a
  // room decides which song's score appears.
  for (int s = 0; s < core::kSlotCount; ++s)
    r.add({.name = std::string(core::slot(s).score_readout),
           .depth = core::kDepthReadout,
           .param = s,
           .on_draw = [s](World& w, Instance&) { draw_readout(w, kScoreReadout, core::globals(w).score[s]); }});
  r.add({.name = "draw_combo", .depth = core::kDepthReadout, .on_draw = [](World& w, Instance&) {
           draw_readout(w, kComboReadout, core::globals(w).combo);
         }});
  r.add({.name = "draw_tinggal", .depth = core::kDepthReadout, .on_draw = [](World& w, Instance&) {
           draw_readout(w, kMissesReadout, core::globals(w).tinggal);
         }});
  r.add({.name = "draw_dapat", .depth = core::kDepthReadout, .on_draw = [](World& w, Instance&) {
           draw_readout(w, kHitsReadout, core::globals(w).dapat);
         }});
  // Besides drawing, this object makes Ctrl leave for the "berakhir_bagimu_negri" room wherever it
  // is placed.
  r.add({.name = "check_fps",
         .depth = core::kDepthDebug,
         .on_draw = draw_frame_rate,
         .on_key_pressed = {{Key::Ctrl, [](World& w, Instance&) { w.goto_room("berakhir_bagimu_negri"); }}}});

  // Collected after the loop above, so that every panel name is already registered when the sets
  // are made from them.
  std::vector<std::string_view> score_names, combo_names;
  for (const auto& l : play::kLanes) {
    score_names.push_back(l.score_panel);
    combo_names.push_back(l.combo_panel);
  }
  g_score_panels = r.set_of(score_names);
  g_combo_panels = r.set_of(combo_names);
}

// Changes the existing panels in place instead of creating new ones, and does nothing in a room
// without panels. Panels already in the lane's colour are skipped, so repeated hits in one lane
// cause no kind change.
void switch_panels(World& w, int lane) {
  const KindId score = g_score_panel[lane], combo = g_combo_panel[lane];
  w.each_in(g_score_panels, [&](Instance& p) {
    if (p.kind != score) w.change_kind(p, score);
  });
  w.each_in(g_combo_panels, [&](Instance& p) {
    if (p.kind != combo) w.change_kind(p, combo);
  });
}

}  // namespace lajur::feedback
