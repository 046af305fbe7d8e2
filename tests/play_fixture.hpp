// A running test room for the rules of play: the rig moves, the lane input
// listens, and tests place notes at known distances ahead of the frets.
#pragma once

#include <string_view>

#include "core/globals.hpp"
#include "play/constants.hpp"
#include "play/lanes.hpp"
#include "tests/test_support.hpp"

namespace lajur::test {

inline constexpr int kGaruda = 7;  // the active slot of the play tests

class PlayFixture {
 public:
  explicit PlayFixture(int active_slot = kGaruda);

  app::HeadlessGame& game() { return fixture_.game(); }
  World& world() { return game().world(); }
  core::Globals& g() { return game().globals(); }

  // The fret of a lane in whichever state it is.
  Instance& fret(int lane);
  std::string_view fret_state(int lane);  // the fret's kind name
  // Places a chart object `ahead` units in front of the lane's fret.
  Instance& place(std::string_view kind, int lane, double ahead);
  Instance& tap(int lane, double ahead) { return place(play::kLanes[lane].tap_note, lane, ahead); }
  // A long note and its trail of `segments` segments behind it.
  Instance& long_note(int lane, double ahead, int segments);

  void press(Key k) { game().input().key_down(k); }
  void release(Key k) { game().input().key_up(k); }
  void press(int lane) { press(play::kLanes[lane].key); }
  void release(int lane) { release(play::kLanes[lane].key); }
  void step(int frames = 1) { game().step(frames); }

  double score() { return g().score[kGaruda]; }
  int count(std::string_view kind) { return world().count(world().kind_id(kind)); }

 private:
  GameFixture fixture_;
};

}  // namespace lajur::test
