#include "play/autoplay.hpp"

#include <cmath>
#include <limits>

#include "platform/device/input.hpp"
#include "platform/engine/world.hpp"
#include "play/lanes.hpp"
#include "play/rig.hpp"

namespace lajur::play {

namespace {

enum class FretState { None, Idle, Held, Flash };

struct LaneView {
  FretState state = FretState::None;
  double fret_next_x = 0;  // where the fret will stand when this frame's overlaps run
  double nearest_note = std::numeric_limits<double>::infinity();  // tap or long note x, not yet passed
  bool trail_ahead = false;
};

// The lane's fret and what lies before it, as the coming frame will see them.
std::array<LaneView, kLaneCount> look(World& w) {
  const RigKinds& k = rig_kinds();
  std::array<LaneView, kLaneCount> lanes;
  w.each_in(k.frets, [&](Instance& fret) {
    const int lane = w.kind_of(fret).desc.param;
    LaneView& v = lanes[lane];
    v.state = fret.kind == k.idle[lane]   ? FretState::Idle
              : fret.kind == k.held[lane] ? FretState::Held
                                          : FretState::Flash;
    // The mover keeps a running fret at the rig's speed; a standing one stays.
    v.fret_next_x = fret.x + fret.speed;
  });
  w.each_in(k.chart, [&](Instance& obj) {
    const int lane = w.kind_of(obj).desc.param;
    LaneView& v = lanes[lane];
    if (v.state == FretState::None) return;
    const bool trail = obj.kind == k.trail[lane];
    // Trail segments still to be scored while the fret stays down.
    if (trail) {
      if (obj.x >= v.fret_next_x - kFretBox.x2 && obj.x <= v.fret_next_x + kTrailSpacing + kFretBox.x2)
        v.trail_ahead = true;
      return;
    }
    if (obj.x >= v.fret_next_x - 1 && obj.x < v.nearest_note) v.nearest_note = obj.x;
  });
  return lanes;
}

}  // namespace

void Autoplay::before_frame(World& w, Input& input) {
  const auto lanes = look(w);
  for (int lane = 0; lane < kLaneCount; ++lane) {
    const LaneView& v = lanes[lane];
    const Key key = kLanes[lane].key;
    const bool reached = std::fabs(v.nearest_note - v.fret_next_x) < 1;
    if (!holding_[lane]) {
      if (reached && v.state == FretState::Idle) {
        input.key_down(key);
        holding_[lane] = true;
      }
      continue;
    }
    // Let go after a tap-note hit, at the end of a trail, or whenever the fret went idle,
    // so that the next press is fresh.
    const bool keep = v.state == FretState::Held && (v.trail_ahead || reached);
    if (!keep) {
      input.key_up(key);
      holding_[lane] = false;
    }
  }
}

void Autoplay::release_all(Input& input) {
  for (int lane = 0; lane < kLaneCount; ++lane)
    if (holding_[lane]) {
      input.key_up(kLanes[lane].key);
      holding_[lane] = false;
    }
}

}  // namespace lajur::play
