// The track rig and its motion: the mover, the camera, the activation window,
// the miss line, the floor, the fret kinds and the fifteen chart-object kinds
// with their visibility rule.
#pragma once

#include <string_view>
#include <vector>

#include "platform/engine/kind.hpp"
#include "platform/engine/room.hpp"

namespace lajur::play {

// Kind ids resolved once, shared by the handlers of this module and its neighbours.
struct RigKinds {
  KindId camera = kNoKind, window = kNoKind, miss_line = kNoKind, floor = kNoKind, mover = kNoKind;
  KindId end_marker = kNoKind, tap_family = kNoKind, long_family = kNoKind;
  KindId tap[5], long_note[5], trail[5], idle[5], held[5], flash[5];
  KindSet chart;     // the fifteen chart-object kinds
  KindSet running;   // idle and held frets, window, miss line: what the recording controls drive too
  KindSet flashing;  // the flash frets, which the mover drives as well
  KindSet frets;     // every fret kind in all three states
};

void register_rig(Registry& r);
const RigKinds& rig_kinds();

// A player whose taps land `audio_ms` after the sound they answer takes
// notes at their centres when the rig runs that much behind the music: it
// starts that far back (ahead for a negative offset). Nothing moves for 0.
void set_rig_back_for(World& w, double audio_ms);

// The rig as placed in a room: camera, floor, the five idle frets, window, miss line.
std::vector<PlacedInstance> rig_layout();
std::vector<std::string_view> chart_kind_names();

}  // namespace lajur::play
