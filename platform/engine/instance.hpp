// An instance: the engine's fields plus the few named fields the game uses.
// Handlers reach instances through InstanceId handles, which go stale when
// the instance is destroyed, so a handler cannot touch a dead note.
#pragma once

#include <array>
#include <cstdint>

#include "platform/engine/kind.hpp"

namespace lajur {

struct InstanceId {
  std::uint32_t slot = 0xFFFFFFFFu;
  std::uint32_t generation = 0;
  bool operator==(const InstanceId&) const = default;
};

// What every phase reads comes first, within one cache line: a frame walks
// each awake instance several times.
struct alignas(64) Instance {
  std::uint64_t id = 0;  // shown in dumps; increases with creation order
  KindId kind = kNoKind;
  bool visible = true;

  // Engine bookkeeping; handlers read these only through World.
  bool alive = false;
  bool asleep = false;
  RosterMask rostered = 0;  // the rosters that list it
  std::int32_t joined_phase = 0;
  int depth = 0;  // drawing sorts on it
  std::int64_t joined_frame = -1;

  // Engine fields.
  double x = 0, y = 0;
  double speed = 0;      // signed, along x
  double direction = 0;  // 0 while moving towards +x, 180 towards -x
  double friction = 0;
  double image_index = 0, image_speed = 0;
  double xstart = 0, ystart = 0;

  InstanceId handle;

  // Named fields of the game's objects.
  double z = 0, zdirection = 0, maju = 0, z1 = 0, alpha = 1, scroll = 0, prevy = 0;

  std::array<std::int64_t, kTimerCount> timer_fire = [] {
    std::array<std::int64_t, kTimerCount> off;
    off.fill(-1);
    return off;
  }();  // frame it fires at, -1 = not set
};

}  // namespace lajur
