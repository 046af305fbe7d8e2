// Pausing never changes a lane's timing: a fret flashing when the game
// pauses stands with the rest, and a pause in the frame the music starts
// (by the back key or a system suspension) leaves no lane input until the
// player resumes, and exactly one after.
#include <gtest/gtest.h>

#include <ostream>
#include <set>

#include "play/lanes.hpp"
#include "tests/test_support.hpp"

namespace lajur {
namespace {

class SongPause : public ::testing::Test {
 protected:
  test::GameFixture fixture;
  app::HeadlessGame& game = fixture.game();
  World& world = game.world();

  int count(std::string_view kind) { return world.count(world.kind_id(kind)); }
  void step(int n = 1) { game.step(n); }
  void run_to(int room_frame) {
    while (world.room_frame() < room_frame) step();
  }
  // Presses and lets go of a key over two frames.
  void tap(Key k) {
    game.input().key_down(k);
    step();
    game.input().key_up(k);
    step();
  }
  std::set<double> fret_xs() {
    std::set<double> xs;
    for (const play::LaneNames& l : play::kLanes)
      for (std::string_view kind : {l.idle_fret, l.held_fret, l.flash_fret})
        world.each(world.kind_id(kind), [&](Instance& f) { xs.insert(f.x); });
    return xs;
  }
  bool any_fret_flashing() {
    for (const play::LaneNames& l : play::kLanes)
      if (count(l.flash_fret) > 0) return true;
    return false;
  }
};

TEST_F(SongPause, AFretFlashingWhenTheGamePausesStandsInLineWithTheOthers) {
  ASSERT_TRUE(game.start("room_garuda"));
  game.set_autoplay(true);
  while (!any_fret_flashing() && world.room_frame() < 3000) step();
  ASSERT_TRUE(any_fret_flashing()) << "the bot took no tap note";
  game.set_autoplay(false);
  game.input().key_down(Key::Back);  // paused in the flash's second frame
  step();
  game.input().key_up(Key::Back);
  ASSERT_EQ(count("tombol_pause"), 1);
  step(30);
  EXPECT_EQ(fret_xs().size(), 1u) << "a fret moved while paused";
  tap(key_of('C'));
  step(30);
  EXPECT_FALSE(any_fret_flashing());
  EXPECT_EQ(fret_xs().size(), 1u) << "the frets are out of line after resuming";
}

struct PauseInFrame319 {
  const char* how;
  bool by_back_key;
  friend std::ostream& operator<<(std::ostream& os, const PauseInFrame319& p) { return os << p.how; }
};

class SongPauseAt319 : public SongPause, public ::testing::WithParamInterface<PauseInFrame319> {};

TEST_P(SongPauseAt319, LeavesNoLaneInputWhilePausedAndOneAfterResuming) {
  ASSERT_TRUE(game.start("room_kelmuro"));
  run_to(319);
  if (GetParam().by_back_key) game.input().key_down(Key::Back);
  else game.input().suspend();
  step();  // room frame 319: the music starts, and the game pauses at once
  game.input().key_up(Key::Back);
  EXPECT_EQ(count("tombol_pause"), 1);
  EXPECT_EQ(count("obj_pause"), 1);
  EXPECT_EQ(game.globals().jalan, 1);
  EXPECT_TRUE(game.sound().paused("kelmuro_mimpi_indah"));
  step(40);
  EXPECT_EQ(count("diujung_jalan2"), 1) << "the starter still hands over to the mover";
  EXPECT_EQ(count("control_tombol"), 0) << "a lane input while paused";
  // A lane key under the pause overlay does nothing.
  const std::set<double> before = fret_xs();
  game.input().key_down(key_of('D'));
  step();
  EXPECT_EQ(count("obj_tab_yellow2"), 0);
  game.input().key_up(key_of('D'));
  step();
  tap(key_of('C'));
  EXPECT_EQ(count("control_tombol"), 1);
  EXPECT_EQ(game.globals().jalan, 0);
  step(10);
  EXPECT_EQ(count("control_tombol"), 1);
  EXPECT_EQ(*fret_xs().begin(), *before.begin() + 2 * 11) << "the rig runs again from the resume";
}

INSTANTIATE_TEST_SUITE_P(BackKeyOrSuspension, SongPauseAt319,
                         ::testing::Values(PauseInFrame319{"back_key", true}, PauseInFrame319{"suspension", false}),
                         [](const auto& info) { return std::string(info.param.how); });

}  // namespace
}  // namespace lajur
