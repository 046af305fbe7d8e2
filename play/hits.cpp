/*
 * Turns key presses and overlaps into hits, misses and score. A press makes the lane's idle fret
 * held, and only a held fret scores: a tap note sends it on to flash and then idle, a long note
 * leaves it held for the trail. The press time is written on the press and read when the hit
 * comes; it and the counts live in the shared globals. The rules are added to kinds that exist
 * already, so register_rig must run before register_hits.
 */
#include "play/hits.hpp"

#include "core/catalogue.hpp"
#include "core/globals.hpp"
#include "platform/device/device.hpp"
#include "platform/device/input.hpp"
#include "platform/engine/world.hpp"
#include "play/lanes.hpp"
#include "play/rig.hpp"
#include "play/scoring.hpp"

namespace lajur::play {

namespace {

constexpr double kDroppedGain = 0.1;
constexpr int kMissedPressHaptic = 3;

const RigKinds& k() { return rig_kinds(); }

// [SECTION] Timing

// A press is timed from its event where the device said when it happened.
double press_time(World& w, Key key) { return static_cast<double>(w.frame()) + w.input().pressed_at(key); }

// The moment the note's centre reached the fret's, from where the fret stands
// after this frame's motion; frets and notes share their centre's offset.
double reach_time(World& w, const Instance& fret, const Instance& note) {
  // The distance is negative once the fret is past: at frame 100, with the note 6 units behind the
  // fret, the centres met at 100 - 6 / 2 = 97.
  return static_cast<double>(w.frame()) + (note.x - fret.x) / kRigSpeed;
}

void record_hit(World& w, int lane, const Instance& fret, const Instance& note) {
  core::TimingRecord& t = core::globals(w).timing;
  // Measured from the press, not from the frame of the hit, so a fret held down 10 frames before
  // it reaches the note gives -10. Late presses are positive: pressed at 100.5 for a reach at 97
  // gives 3.5 frames.
  const double offset = t.pressed_at[static_cast<size_t>(lane)] - reach_time(w, fret, note);
  t.hits.push_back({static_cast<long>(w.frame()), lane, offset * core::kMsPerFrame});
}

// [SECTION] The rules

void count_hit(World& w) {
  core::Globals& g = core::globals(w);
  core::all_music_gain(w, 1);
  core::add_to_active_score(w, kNoteScore);
  g.combo += 1;
  g.dapat += 1;
}

void tap_hit(World& w, Instance& fret, Instance& note, const HitShow& show) {
  const int lane = w.kind_of(fret).desc.param;
  // Reads the note's x, so it comes before the note is destroyed.
  record_hit(w, lane, fret, note);
  w.change_kind(fret, k().flash[lane]);
  w.destroy(note);
  count_hit(w);
  show.tap(w, lane, fret);
  show.panels(w, lane);
}

// The fret stays held here, which is what lets the trail segments it meets afterwards score.
void long_hit(World& w, Instance& fret, Instance& note, const HitShow& show) {
  const int lane = w.kind_of(fret).desc.param;
  record_hit(w, lane, fret, note);
  w.destroy(note);
  count_hit(w);
  show.flame(w, lane, fret);
  show.panels(w, lane);
}

// Adds score only: the combo, the hit count, the timing records and the music's gain are left
// alone.
void trail_score(World& w, Instance& segment, Instance& fret, const HitShow& show) {
  const int lane = w.kind_of(segment).desc.param;
  core::add_to_active_score(w, kNoteScore);
  w.destroy(segment);
  show.flame(w, lane, fret);
}

void miss(World& w, Instance&, Instance& note) {
  core::Globals& g = core::globals(w);
  g.tinggal += 1;
  g.timing.missed += 1;
  g.combo = 0;
  // The combo is lost whatever this setting says; the next tap or long note hit brings the gain
  // back to 1.
  if (g.suara == 1) core::all_music_gain(w, kDroppedGain);
  w.destroy(note);
}

// Finds nothing while the fret flashes or is already held, so a press then is dropped and the
// earlier press time stands.
void press_lane(World& w, int lane) {
  w.each(k().idle[lane], [&](Instance& fret) {
    w.change_kind(fret, k().held[lane]);
    core::globals(w).timing.pressed_at[static_cast<size_t>(lane)] = press_time(w, kLanes[lane].key);
  });
}

void release_lane(World& w, int lane) {
  w.each(k().held[lane], [&](Instance& fret) {
    const bool note_under =
        w.meeting(fret, fret.x, fret.y, k().tap[lane]) || w.meeting(fret, fret.x, fret.y, k().long_note[lane]);
    if (!note_under && core::globals(w).getar == 1) w.device().haptic(kMissedPressHaptic);
    w.change_kind(fret, k().idle[lane]);
  });
}

// A tap note under its lane's idle fret takes itself away, unscored.
void remove_if_under_idle_fret(World& w, Instance& note) {
  const int lane = w.kind_of(note).desc.param;
  if (!w.meeting(note, note.x, note.y, k().idle[lane])) return;
  core::globals(w).timing.removed += 1;
  w.destroy(note);
}

// Notes behind the frets that the miss line has not reached yet count as passed, unhit.
int notes_passed_unhit(World& w, const Instance& fret) {
  int n = 0;
  w.each_in(k().chart, [&](Instance& obj) {
    const int lane = w.kind_of(obj).desc.param;
    if ((obj.kind == k().tap[lane] || obj.kind == k().long_note[lane]) && obj.x < fret.x) ++n;
  });
  return n;
}

void end_of_song(World& w, Instance& marker, Instance& fret) {
  core::globals(w).timing.passed_unhit = notes_passed_unhit(w, fret);
  core::goto_active_result(w);
  w.destroy(marker);
}

void add_lane_input(Registry& r) {
  KindDesc input{.name = "control_tombol"};
  for (int lane = 0; lane < kLaneCount; ++lane) {
    input.on_key_pressed.push_back({kLanes[lane].key, [lane](World& w, Instance&) { press_lane(w, lane); }});
    input.on_key_released.push_back({kLanes[lane].key, [lane](World& w, Instance&) { release_lane(w, lane); }});
  }
  r.add(std::move(input));
}

}  // namespace

void register_hits(Registry& r, HitShow show) {
  add_lane_input(r);
  const RigKinds& kinds = k();
  for (int lane = 0; lane < kLaneCount; ++lane) {
    const LaneNames& l = kLanes[lane];
    KindDesc& held = r.edit(kinds.held[lane]);
    held.on_overlap.push_back(
        {std::string(kTapFamily), [show](World& w, Instance& fret, Instance& note) { tap_hit(w, fret, note, show); }});
    held.on_overlap.push_back({std::string(kLongFamily),
                               [show](World& w, Instance& fret, Instance& note) { long_hit(w, fret, note, show); }});
    // The fret goes back to idle even if the key is still down, so the next note needs a fresh
    // press.
    r.edit(kinds.flash[lane]).on_animation_end = [lane](World& w, Instance& fret) {
      w.change_kind(fret, rig_kinds().idle[lane]);
    };
    KindDesc& trail = r.edit(kinds.trail[lane]);
    trail.on_overlap.push_back({std::string(l.held_fret), [show](World& w, Instance& segment, Instance& fret) {
                                  trail_score(w, segment, fret, show);
                                }});
    // A segment that reaches the miss line goes without counting as a miss or breaking the combo.
    trail.on_overlap.push_back({"batas_akhir", [](World& w, Instance& self, Instance&) { w.destroy(self); }});
    KindDesc& tap = r.edit(kinds.tap[lane]);
    auto& removal = l.removal_while_down ? tap.on_key_held : tap.on_key_pressed;
    removal.push_back({l.removal_key, remove_if_under_idle_fret});
  }
  KindDesc& miss_line = r.edit(kinds.miss_line);
  miss_line.on_overlap.push_back({std::string(kTapFamily), miss});
  miss_line.on_overlap.push_back({std::string(kLongFamily), miss});
  KindDesc& marker = r.edit(kinds.end_marker);
  // The frets run side by side at one x, so the yellow one stands for them all. Its three kinds
  // are listed because it may be idle, held or flashing as it arrives.
  for (int lane : {kYellow})
    for (const std::string_view fret : {kLanes[lane].idle_fret, kLanes[lane].held_fret, kLanes[lane].flash_fret})
      marker.on_overlap.push_back({std::string(fret), end_of_song});
}

}  // namespace lajur::play
