/*
 * Starts the test room and places chart objects relative to a lane's fret, looked up at each call,
 * so a distance ahead holds however far the rig has moved.
 */
#include "tests/play_fixture.hpp"

#include <stdexcept>

namespace lajur::test {

PlayFixture::PlayFixture(int active_slot) {
  // A constructor has no result to return, and gtest's ASSERT macros cannot be used in one.
  if (!game().start("room_play_test")) throw std::runtime_error("no room_play_test");
  // Set before the first step, so the room's first frame already sees it.
  if (active_slot >= 0) g().active[active_slot] = 1;
  step();  // room entry; the rig has moved once
}

Instance& PlayFixture::fret(int lane) {
  const auto& l = play::kLanes[lane];
  for (std::string_view kind : {l.idle_fret, l.held_fret, l.flash_fret})
    if (Instance* f = world().first(world().kind_id(kind))) return *f;
  throw std::runtime_error("no fret");
}

std::string_view PlayFixture::fret_state(int lane) { return world().kind_name(fret(lane)); }

Instance& PlayFixture::place(std::string_view kind, int lane, double ahead) {
  return world().create(kind, fret(lane).x + ahead, play::kLaneY[lane]);
}

Instance& PlayFixture::long_note(int lane, double ahead, int segments) {
  Instance& head = place(play::kLanes[lane].long_note, lane, ahead);
  for (int s = 1; s <= segments; ++s) place(play::kLanes[lane].trail, lane, ahead + s * play::kTrailSpacing);
  return head;
}

}  // namespace lajur::test
