// The track rig: start-up hand-over, motion, pause, fret distance, the
// activation window and the chart objects' visibility.
#include "play/rig.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/globals.hpp"
#include "play/constants.hpp"
#include "tests/test_support.hpp"

namespace lajur {
namespace {

using play::rig_kinds;

class RigTest : public ::testing::Test {
 protected:
  test::GameFixture fixture;
  app::HeadlessGame& game = fixture.game();
  World& world = game.world();

  void enter_test_room(std::array<double, 5> ccm = {}) {
    ASSERT_TRUE(game.start("room_test"));
    game.globals().ccm = ccm;
    game.step();
  }

  // x of every rig member by id.
  std::map<std::uint64_t, double> rig_positions() {
    std::map<std::uint64_t, double> at;
    KindSet rig = rig_kinds().running;
    rig.add(rig_kinds().camera);
    world.each_in(rig, [&](Instance& i) { at[i.id] = i.x; });
    return at;
  }

  Instance* find(std::string_view kind) { return world.first(world.kind_id(kind)); }
};

TEST_F(RigTest, StartUpHandsOverToTheMenuAfterFiveFrames) {
  ASSERT_TRUE(game.start());
  for (int frame = 0; frame < 8; ++frame) {
    game.advance_frame();
    EXPECT_EQ(world.room().name, frame <= 5 ? "running_variabel" : "menu") << "frame " << frame;
    if (frame == 0) {
      const core::Globals& g = game.globals();
      EXPECT_TRUE(g.started);
      EXPECT_EQ(g.suara + g.getar + g.jalan + g.ccm[2], 0);
      for (int s = 0; s < core::kSlotCount; ++s) EXPECT_EQ(g.unlock[s], core::slot(s).lockable() ? 1 : 0);
    }
    game.finish_frame();
  }
}

TEST_F(RigTest, RunningMovesEveryRigMemberTwoUnitsAFrame) {
  enter_test_room();
  const auto before = rig_positions();
  ASSERT_EQ(before.size(), 8u);  // five frets, the window, the miss line and the camera
  game.step(100);
  for (const auto& [id, x] : rig_positions()) EXPECT_DOUBLE_EQ(x - before.at(id), 200) << "instance " << id;
}

TEST_F(RigTest, PausedFramesMoveNothingAndResumingKeepsTheCameraDistance) {
  enter_test_room();
  game.step(10);
  Instance* camera = find("obj_player");
  Instance* fret = find("obj_tab_yellow");
  const double gap = fret->x - camera->x;
  game.globals().jalan = 1;
  game.step();  // the mover stops the rig; the camera's speed is gone at once
  const auto stood = rig_positions();
  game.step(50);
  EXPECT_EQ(rig_positions(), stood);
  game.globals().jalan = 0;
  game.step(30);
  EXPECT_DOUBLE_EQ(fret->x - camera->x, gap);
}

TEST_F(RigTest, FretDistanceStepsMoveTheCameraBackAndAddUp) {
  struct Case {
    std::array<double, 5> ccm;
    double back;
  };
  for (const Case c :
       {Case{{0, 0, 0, 0, 0}, 0}, Case{{0, 0, 1, 0, 0}, 3}, Case{{0, 0, 0, 0, 1}, 5}, Case{{1, 0, 0, 1, 0}, 5}}) {
    test::GameFixture f;
    app::HeadlessGame& g = f.game();
    ASSERT_TRUE(g.start("room_test"));
    g.globals().ccm = c.ccm;
    g.step();
    World& w = g.world();
    Instance* camera = w.first(w.kind_id("obj_player"));
    Instance* fret = w.first(w.kind_id("obj_tab_green"));
    const double gap = fret->x - camera->x;
    EXPECT_DOUBLE_EQ(gap, play::kCameraBehindFrets + c.back);
    g.step(77);
    EXPECT_DOUBLE_EQ(fret->x - camera->x, gap);
  }
}

TEST_F(RigTest, ChartObjectsSleepUntilTheWindowReachesThem) {
  enter_test_room();
  Instance* window = find("object46");
  // The trail segment at x 1000 lies beyond the window's reach (x + 80).
  EXPECT_EQ(find("garis_biru"), nullptr);
  int frames = 0;
  while (!find("garis_biru") && frames < 1000) {
    game.step();
    ++frames;
  }
  ASSERT_NE(find("garis_biru"), nullptr);
  // Woken in the frame the window's rectangle first touched its box (the
  // window's every-frame handler runs before it moves).
  const Box b = world.bounds(*find("garis_biru"));
  const double reach = window->x - play::kRigSpeed + 80;
  EXPECT_LE(b.x1, reach);
  EXPECT_GT(b.x1, reach - play::kRigSpeed);
}

TEST_F(RigTest, VisibilityRules) {
  enter_test_room();
  game.step();
  // Near the start every chart object shows at once, except the green tap
  // note: this one lies behind the window, more than 70 away, and stays hidden.
  EXPECT_TRUE(find("obj_red")->visible);
  Instance* near_green = find("obj_green");
  ASSERT_EQ(near_green->x, 140);
  EXPECT_FALSE(near_green->visible);
  EXPECT_EQ(find("obj_yellow"), nullptr);  // still asleep
  // A green note ahead of the window shows once it comes within 70 of it.
  Instance* window = find("object46");
  Instance* far_green = nullptr;
  for (int i = 0; i < 400; ++i) {
    game.step();
    world.each(world.kind_id("obj_green"), [&](Instance& n) {
      if (n.x == 600 && n.visible) far_green = &n;
    });
    if (far_green) break;
  }
  ASSERT_NE(far_green, nullptr);
  EXPECT_FALSE(near_green->visible);
  // Seen by its every-frame handler, before this frame's motion moved the window on.
  const double gap = far_green->x + play::kNoteBox.x1 - (window->x - play::kRigSpeed + play::kWindowBox.x2);
  EXPECT_LT(gap, 70);
  EXPECT_GE(gap, 70 - play::kRigSpeed);
}

}  // namespace
}  // namespace lajur
