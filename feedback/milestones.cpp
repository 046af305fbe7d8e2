/*
 * Watches the combo each step and pays a bonus when it stands on a milestone that is next in line.
 * combo_ke20 in the globals counts the milestones already paid in the current run and is the only
 * guard against paying twice. A payment plays a sound, adds to the active score and creates a
 * banner and a popup, which remove themselves by timer.
 */
#include "feedback/milestones.hpp"

#include <string>

#include "core/catalogue.hpp"
#include "core/globals.hpp"
#include "core/layers.hpp"
#include "core/number_text.hpp"
#include "feedback/overlay_draw.hpp"
#include "platform/engine/world.hpp"
#include "platform/sound/sound.hpp"
#include "play/scoring.hpp"

namespace lajur::feedback {

namespace {

// Indexed by milestone number from 1, so entry 0 is unused.
KindId g_banner[play::kMilestoneCount + 1], g_popup[play::kMilestoneCount + 1];

void controller_step(World& w, Instance&) {
  core::Globals& g = core::globals(w);
  for (int k = 1; k <= play::kMilestoneCount; ++k) {
    // Both tests are needed, as the combo can stay on one value for many steps. The second
    // milestone pays only while combo_ke20 is 1; paying makes it 2, so the next step passes it by.
    // Milestones are therefore paid strictly in order.
    if (g.combo != play::milestone_combo(k) || g.combo_ke20 != k - 1) continue;
    w.sound().play("combo_combo", false, 10);
    g.combo_ke20 += 1;
    w.create(g_banner[k], 0, 0);
    w.create(g_popup[k], 0, 0);
    core::add_to_active_score(w, play::milestone_bonus(k));
  }
  // A broken combo starts the count again, which lets the next run earn the same bonuses.
  if (g.combo == 0) g.combo_ke20 = 0;
}

void draw_banner(World& w, int k) {
  Draw& d = w.draw();
  begin_overlay(d);
  d.colour(Colour::hex(0xFF0000));
  d.text("COMBO", 275, 100, "font8");
  // Three-digit combos start 10 further left to make room for the extra digit.
  d.text(std::to_string(play::milestone_combo(k)) + "X", play::milestone_combo(k) < 100 ? 295 : 285, 145, "font8");
  end_overlay(d);
}

void draw_popup(World& w, int k) {
  Draw& d = w.draw();
  begin_overlay(d);
  d.colour(Colour::hex(0x800080));
  d.text("+" + core::plain_number(play::milestone_bonus(k)), 20, 130, "debug");
  end_overlay(d);
}

Handler live_for_milestone() {
  return [](World& w, Instance& self) { w.set_timer(self, 0, kMilestoneLife); };
}

}  // namespace

void register_milestones(Registry& r) {
  r.add({.name = "buat_combo20", .visible = false, .on_step = controller_step});
  for (int k = 1; k <= play::kMilestoneCount; ++k) {
    // The combo value becomes part of both object names, so a milestone at 20 registers
    // "draw_combo20" and "score_tambah20".
    const std::string n = std::to_string(play::milestone_combo(k));
    g_banner[k] = r.add({.name = "draw_combo" + n,
                         .depth = core::kDepthMilestone,
                         .param = k,
                         .on_create = live_for_milestone(),
                         .on_draw = [k](World& w, Instance&) { draw_banner(w, k); },
                         .on_timer = {[](World& w, Instance& self) { w.destroy(self); }}});
    g_popup[k] = r.add({.name = "score_tambah" + n,
                        .depth = core::kDepthMilestone,
                        .param = k,
                        .on_create = live_for_milestone(),
                        .on_draw = [k](World& w, Instance&) { draw_popup(w, k); },
                        .on_timer = {[](World& w, Instance& self) { w.destroy(self); }}});
  }
}

}  // namespace lajur::feedback
